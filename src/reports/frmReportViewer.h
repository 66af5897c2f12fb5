#pragma once

#include <QDialog>

namespace kinmora {

class ReportViewer;

// The window every membership report is shown in: one viewer control, CRViewer1, filling it.
// It shows the report left in modRuvendo::CurrentReport when it loads, and sets CurrentReport to
// nothing when it unloads; the viewer keeps its own reference, so several windows live side by side.
// A top-level window that deletes itself when closed.
class frmReportViewer : public QDialog
{
    Q_OBJECT

public:
    explicit frmReportViewer(QWidget* parent = nullptr);

    void setShowGroupTree(bool on) { m_showGroupTree = on; }
    void setDirectPrint(bool on) { m_directPrint = on; }

    ReportViewer* CRViewer1() const { return m_viewer; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void Form_Load();
    void Form_Resize();
    void Form_Unload();

    ReportViewer* m_viewer = nullptr;
    bool m_showGroupTree = false;
    bool m_directPrint = false;
    bool m_unloaded = false;
};

// The same window, for reports shown modally.
class frmReportViewervbModal : public frmReportViewer
{
    Q_OBJECT

public:
    explicit frmReportViewervbModal(QWidget* parent = nullptr)
        : frmReportViewer(parent)
    {
    }
};

} // namespace kinmora
