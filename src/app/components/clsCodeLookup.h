#pragma once

#include "app/components/CodeList.h"
#include "data/Components.h"

#include <QStringList>
#include <functional>

class QWidget;

namespace kinmora {

// CodeLookup.clsCodeLookup: the zip code, religion, company and nationality lists.
// A text that is exactly one code is taken at once; otherwise the clerk picks from the list.
class clsCodeLookup : public ICodeLookup
{
public:
    clsCodeLookup() = default;

    void setMTS_Server(const QString& name) override { m_mtsServer = name; }
    void setSearchMode(bool on) override { m_searchMode = on; }
    void Initialize_Classes() override;
    void setConnection(Connection* connection) override { m_connection = connection; }
    void setCompanyName(const QString& name) override { m_companyName = name; }

    bool SearchListing(const QString& text, int kind) override;
    AddressRecordT AddressRecord() const override { return m_address; }
    ReligionRecordT ReligionRecord() const override { return m_religion; }
    CompanyRecordT CompanyRecord() const override { return m_company; }
    NationalityRecordT NationalityRecord() const override { return m_nationality; }

    QString MTS_Server() const { return m_mtsServer; }
    bool SearchMode() const { return m_searchMode; }
    QString CompanyName() const { return m_companyName; }

    // Reads one list from the hospital database. DbError for an unknown kind or a missing table.
    CodeList readList(int kind) const;
    // The rows whose code equals the text (trimmed, any letter case).
    static QList<int> exactCodes(const CodeList& list, const QString& text);

    // The list window; tests replace it. Returns the chosen row, or -1 when cancelled.
    using Chooser = std::function<int(const CodeList& list, const QString& text, QWidget* parent)>;
    void setChooser(Chooser chooser) { m_chooser = std::move(chooser); }

private:
    void take(int kind, const QStringList& row);

    QString m_mtsServer;
    bool m_searchMode = false;
    QString m_companyName;
    Connection* m_connection = nullptr;
    Chooser m_chooser;
    AddressRecordT m_address;
    ReligionRecordT m_religion;
    CompanyRecordT m_company;
    NationalityRecordT m_nationality;
};

} // namespace kinmora
