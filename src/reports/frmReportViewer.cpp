/*
 * A top-level window that holds one ReportViewer, sized to fill it. Form_Load waits for the first
 * show, so setShowGroupTree and setDirectPrint only take effect when they are called before that
 * show. On load the window takes modRuvendo::CurrentReport and either prints it or views it.
 * Form_Unload runs from both closeEvent and done; it stops any reading and clears CurrentReport.
 */
#include "reports/frmReportViewer.h"

#include "data/modRuvendo.h"
#include "reports/ReportViewer.h"
#include "reports/engine/Report.h"
#include "ui/FirstShow.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace kinmora {

frmReportViewer::frmReportViewer(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmReportViewer"));
    // The load is put off until the window is first shown, so flags set after construction are
    // already in place when it runs.
    loadOnFirstShow(this, [this] { Form_Load(); });
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(false);
    m_viewer = new ReportViewer(this);
    m_viewer->setObjectName(QStringLiteral("CRViewer1"));
    resize(900, 700);
}

void frmReportViewer::Form_Load()
{
    m_viewer->setReportSource(modRuvendo::CurrentReport);
    m_viewer->Zoom(1);
    m_viewer->setDisplayGroupTree(m_showGroupTree);
    m_viewer->setEnableGroupTree(m_showGroupTree);
    // The viewer is sized to the window now, since a resize may already have passed before the
    // viewer had a report.
    Form_Resize();
    if (m_directPrint)
        m_viewer->PrintReport();
    else
        m_viewer->ViewReport();
}

void frmReportViewer::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Form_Resize();
}

void frmReportViewer::Form_Resize()
{
    m_viewer->setGeometry(0, 0, width(), height());
}

void frmReportViewer::keyPressEvent(QKeyEvent* event)
{
    // A report window closes by its close box only; Esc does not close it.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmReportViewer::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    QDialog::closeEvent(event);
}

void frmReportViewer::done(int result)
{
    Form_Unload();
    QDialog::done(result);
}

void frmReportViewer::Form_Unload()
{
    // A close can reach this method through both closeEvent and done. The flag makes the cancel
    // and the reset happen only once.
    if (m_unloaded)
        return;
    m_unloaded = true;
    // A window closed while its report is still reading stops the reading at once.
    m_viewer->CancelReading();
    modRuvendo::CurrentReport.reset();
}

} // namespace kinmora
