#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <memory>

class QPushButton;

namespace kinmora {

class Connection;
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
    // format draws the card number as a Code 128 barcode into the card's picture on every layout
    // (or shows barcode.bmp from the program's folder, when the hospital keeps one there).
    static std::shared_ptr<report::Report> cardReport();
    // The card report's picture of the barcode.
    static constexpr const char* BarcodePicture = "picBarcode";
    // The card report's text property holding the card number (printed under the barcode).
    static constexpr const char* CardNumberProperty = "CardNumber";
    // The number the card carries: the patient's card number, or his hospital number without one.
    static QString cardNumber(const QString& hospNum);

    QPushButton* cmdPrint() const { return m_cmdPrint; }
    ReportViewer* CRViewer1() const { return m_viewer; }

    void cmdPrint_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Load();
    void Form_Resize();
    // The ledger values of the card being printed (the patient's ID number read first).
    std::array<QString, 33> cardValues(Connection& connection);
    void printInOneTransaction(Connection& connection);

    QPushButton* m_cmdPrint = nullptr;
    ReportViewer* m_viewer = nullptr;
};

namespace modRuvendo {

// Shows the card of the patient in the card window (modal) and returns when it is closed. CardHospNum
// holds the hospital number while the window is open.
void OpenCardWindow(const QString& hospNum, QWidget* parent = nullptr);

} // namespace modRuvendo

} // namespace kinmora
