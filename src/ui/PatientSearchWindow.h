#pragma once

#include "ui/PatientSearchPanel.h"

#include <QDialog>
#include <QRect>
#include <functional>
#include <vector>

class QPushButton;
class QShowEvent;

namespace kinmora {

class WindowKeyRule;

// A window that finds patients through the shared search panel: its cmdOption buttons, each click
// run as one busy step (a busy database is told and the window stays as it was), Escape going
// through Close, and the focus waiting in the first field of the tab in front.
// cmdOption(0) is always Search: any change of a search value allows a new search. A window that
// acts on a row of the list (upgrade, update) names that button: it waits for a list that matches
// the fields. The window adds its own controls, captions and statements.
class PatientSearchWindow : public QDialog, public PatientSearchFields
{
    Q_OBJECT
public:
    // What a button does besides running its action.
    enum class OptionRole {
        Plain,
        Search, // disabled until a search value changes
        ActOnList, // enabled by a new list, disabled by a change of the fields
        Close, // closes the window; Escape clicks it
    };

    void setSearchText(const QString& text);

    // The buttons, by their names.
    QPushButton* cmdOption(int index) const { return m_cmdOption.at(index); }

    void cmdOption_Click(int index);
    void reject() override;

protected:
    // The window's object name and title, its size in twips, and where the panel stands. The
    // window is laid out for 8-point Arial: the grid's twip widths fit it.
    PatientSearchWindow(QWidget* parent, const char* name, const QString& title, int widthTwips, int heightTwips,
        const PatientSearchPanel::Layout& layout);

    // A button at `twips` (left, top, width, height) inside `container`, named cmdOption(index).
    QPushButton* addOption(QWidget* container, int index, const char* caption, QRect twips, OptionRole role,
        std::function<void()> action = {});
    // Buttons added from here on do not become the default when they take the focus.
    void setOptionsAutoDefault(bool on) { m_optionsAutoDefault = on; }
    // The window key rule (Enter moves on, no apostrophe, capitals), made once the controls stand.
    WindowKeyRule* addKeyRule();

    // The grid with its header and no rows, the name tab in front, Search and the list's button
    // waiting.
    void resetSearch();
    // Shows the rows the procedure finds for the fields; nothing is chosen, and the list's button
    // is allowed.
    void listRows(const QString& procedure);

    // The clerk starts typing at once: the focus waits in the first field of the tab in front.
    void focusFirstField();
    // Whether showing the window puts the focus there (a window its opener prepares does it itself).
    void setFocusOnShow(bool on) { m_focusOnShow = on; }
    void showEvent(QShowEvent* event) override;

private:
    void fieldsChanged();

    std::vector<QPushButton*> m_cmdOption;
    std::vector<std::function<void()>> m_actions;
    int m_listOption = -1;
    int m_closeOption = -1;
    bool m_optionsAutoDefault = true;
    bool m_focusOnShow = true;
};

} // namespace kinmora
