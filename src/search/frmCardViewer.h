#pragma once

#include <QDialog>
#include <memory>

class QPushButton;

namespace kinmora {

class ReportViewer;

namespace report {
class Report;
}

// The card window: shows the membership card of the patient in CardHospNum and prints it. Each
// printed card is recorded in the stock-card ledger; a print the clerk cancels records nothing.
class frmCardViewer : public QDialog
{
    Q_OBJECT
public:
    explicit frmCardViewer(QWidget* parent = nullptr);

    // The built-in card report, created on first use and kept until the program ends. Its Section1
    // format loads barcode.bmp from the program's folder into the card's picture on every layout.
    static std::shared_ptr<report::Report> cardReport();
    // The card report's picture of the barcode.
    static constexpr const char* BarcodePicture = "picBarcode";

    QPushButton* cmdPrint() const { return m_cmdPrint; }
    ReportViewer* CRViewer1() const { return m_viewer; }

    void cmdPrint_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Load();
    void Form_Resize();

    QPushButton* m_cmdPrint = nullptr;
    ReportViewer* m_viewer = nullptr;
};

} // namespace kinmora
