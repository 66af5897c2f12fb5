#pragma once

#include "ui/WindowOpeners.h"

#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;

namespace kinmora {

class MainBackground;

// The main window: an MDI frame with the menus, the toolbar tlbarMain and the status bar
// StatusBar1. Every other window is opened from here, through the window openers.
class frmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit frmMain(WindowOpeners& openers = windowOpeners(), QWidget* parent = nullptr);

    // The opening operations of the membership windows.
    void OpenPrimaryApplication();
    void OpenExtensionApplication();
    void OpenApplicationUpdate();
    void OpenRegisteredMembers();
    void OpenNewRegistration();
    void OpenUpdateStatus();
    void OpenUpgradeMembership();

    // Menu entries.
    void mnuExit_Click();
    void mnuGenerateCard_Click();
    void mnuConfinementInfo_Click();
    // The report entries, by menu name ("mnuReportAllQualified", ..., "mnuPatientCard").
    void mnuReport_Click(const QString& menuName);

    // The toolbar: errors raised here are dropped and the click simply ends.
    void tlbarMain_ButtonClick(QAction* button);
    void tlbarMain_ButtonMenuClick(QAction* buttonMenu);

    QToolBar* toolbar() const { return m_tlbarMain; }

private:
    void buildMenus();
    void buildToolbar();
    void buildStatusBar();
    void refreshStatusBar();
    QAction* entry(QMenu* menu, const char* name, const QString& caption);
    QAction* separator(QMenu* menu, const char* name);
    void openModal(const std::function<void(QWidget*)>& opener);

    WindowOpeners& m_openers;
    MainBackground* m_mdi;
    QToolBar* m_tlbarMain = nullptr;
    QLabel* m_panelDate = nullptr;
    QLabel* m_panelTime = nullptr;
    QTimer* m_clockTimer = nullptr;
};

} // namespace kinmora
