#pragma once

#include <QDialog>

class QDateEdit;
class QKeyEvent;
class QLocale;
class QLabel;
class QPushButton;

namespace kinmora {

// "Date Range": asks the Patient Card Report for its first and last date. One instance for the
// whole run (instance()); its two texts keep what the last Ok or Cancel left.
class frmReportDate : public QDialog
{
    Q_OBJECT

public:
    static frmReportDate& instance();
    explicit frmReportDate(QWidget* parent = nullptr);

    // The dates as yyyy-mm-dd texts (the pickers show the workstation's short form); empty after Cancel.
    const QString& startDate() const { return m_startDate; }
    const QString& endDate() const { return m_endDate; }

    // The short date form the pickers show: the locale's, with two-digit day and month and a
    // four-digit year, so that every date has the same width and typing fills one field after another.
    static QString shortDateFormat(const QLocale& locale);
    static QString shortDateFormat();

    void cmdOk_Click();
    void cmdExit_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Typing into a picker part by part; false when the key is not for that.
    bool typeInto(QDateEdit* picker, const QKeyEvent& key);

private:
    QLabel* Label1 = nullptr;
    QDateEdit* dtStartDate = nullptr;
    QLabel* Label2 = nullptr;
    QDateEdit* dtEndDate = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdExit = nullptr;
    QString m_startDate;
    QString m_endDate;
    // The digits typed so far into one part of one picker.
    QString m_typed;
    QDateEdit* m_typedIn = nullptr;
    int m_typedSection = -1;
};

} // namespace kinmora
