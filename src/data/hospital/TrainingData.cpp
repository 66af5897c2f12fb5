/*
 * Fills an embedded SQLite database with fictional patients drawn from one seed, for training.
 * generateTrainingData reads the code lists, takes the write lock, and sets aside the name indexes
 * and the All Qualified triggers. It then walks the patients in order: newPerson, insertMaster,
 * insertServices and, for every fiftieth patient, insertPrimaryMember. Carried holds the state
 * that passes from one patient to the next: the previous patient and his address, the couple
 * planned when a spouse is made, and the shared visit counter. A spouse (i % 50 == 0) is always
 * made just before his primary (i % 50 == 1), so the couple and the previous patient are ready
 * when the primary's membership is written. At the end the HospNum sequence is advanced, the
 * indexes and triggers are restored, the qualified list is rebuilt, and the whole run commits as
 * one transaction.
 */
#include "data/hospital/TrainingData.h"

#include "data/DbError.h"
#include "data/EmbeddedConnection.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace kinmora {

namespace {

// Last names of the patients; the same list also supplies middle names and the surnames of
// emergency contacts.
const char* const kSurnames[] = { "SANTOS", "REYES", "CRUZ", "BAUTISTA", "OCAMPO", "GARCIA", "MENDOZA", "TORRES",
    "TOMAS", "ANDRADA", "CASTILLO", "FLORES", "VILLANUEVA", "RAMOS", "CASTRO", "RIVERA", "AQUINO", "NAVARRO", "SALAZAR",
    "MERCADO", "DE LEON", "DELA CRUZ", "DE GUZMAN", "DEL ROSARIO", "SAN JOSE", "PASCUAL", "GONZALES", "LOPEZ",
    "HERNANDEZ", "PEREZ", "DIAZ", "DOMINGO", "GUTIERREZ", "MORALES", "SORIANO", "VALDEZ", "DIMAGIBA", "MAGBANUA",
    "MACARAEG", "PANGANIBAN", "MAGSAYSAY", "DIMACULANGAN", "MALLARI", "MANALO", "MANANSALA", "LACSON", "LIWANAG",
    "DIZON", "TAN", "LIM", "SY", "CO", "ONG", "CHUA", "GO", "UY", "YAP", "ESPINO", "AGUILAR", "ALVAREZ", "BELTRAN",
    "CABRERA", "CORPUZ", "DUMLAO", "ESTRADA", "FERNANDEZ", "GALANG", "IGNACIO", "JIMENEZ", "LAGMAN", "LUNA",
    "MACAPAGAL", "NEPOMUCENO", "OLIVARES", "PADILLA", "QUIZON", "ROXAS", "SAMSON", "TOLENTINO", "UMALI", "VERGARA",
    "ZAMORA", "ABAD", "BACANI", "CAYABYAB", "DALISAY", "EVANGELISTA", "FRANCISCO", "GATCHALIAN", "HIZON", "ILAGAN",
    "JAVIER", "LAUREL", "MANGUBAT", "NATIVIDAD", "ORTIZ", "PAREDES", "QUIAMBAO", "RAFAEL", "SISON", "TAMAYO",
    "VILLAREAL", "YULO", "ZABALA", "ARCEO", "BONIFACIO", "CATACUTAN", "DAVID", "ENRIQUEZ", "FAJARDO", "GALVEZ",
    "HILARIO", "LEGASPI", "MARQUEZ", "NOLASCO", "PINEDA", "ROSALES", "SALVADOR", "TIONGSON", "VELASCO" };
// Surnames with an apostrophe or an N with tilde: the database keeps them, and every search finds them.
const char* const kSpecialSurnames[] = { "O'BRIEN", "D'SOUZA", "O'CONNOR",
    "DELA PE\xC3\x91"
    "A" };

// First names by sex, chosen to match each patient's and child's gender.
const char* const kMaleNames[] = { "JOSE", "JUAN", "ANTONIO", "MARK", "JOHN PAUL", "RAMON", "EDUARDO", "ROBERTO",
    "MIGUEL", "RAFAEL", "CARLO", "JERICHO", "ANGELO", "PAOLO", "MARVIN", "ROMMEL", "ARNEL", "JOMAR", "DANILO",
    "ERNESTO", "FERDINAND", "GABRIEL", "HERNANI", "ISIDRO", "JOEY", "KENNETH", "LORENZO", "MANUEL", "NESTOR", "OSCAR",
    "PEDRO", "RENATO", "SAMUEL", "TEODORO", "VICENTE", "WILFREDO", "ALVIN", "BENJAMIN", "CHRISTIAN", "DENNIS" };
const char* const kFemaleNames[] = { "MARIA", "ANA", "ROSARIO", "CRISTINA", "MARIA CLARA", "JOCELYN", "MARICEL",
    "LORNA", "TERESITA", "ELENA", "GLORIA", "IMELDA", "JASMINE", "KRISTINE", "LIZA", "MARITES", "NORMA", "PRECIOUS",
    "REGINA", "SHEILA", "TERESA", "VILMA", "ZENAIDA", "AILEEN", "BEATRIZ", "CARMELA", "DIANA", "ERLINDA", "FLORDELIZA",
    "GRACE", "HAZEL", "IRENE", "JOY", "KATHERINE", "LEONORA", "MYLENE", "NIDA", "PATRICIA", "ROWENA", "SOFIA" };
const char* const kStreets[] = { "RIZAL", "MABINI", "BONIFACIO", "LUNA", "BURGOS", "DEL PILAR", "AGUINALDO", "QUEZON",
    "LAUREL", "OSMENA", "ROXAS", "MAGSAYSAY", "SAMPAGUITA", "ILANG-ILANG", "KALAYAAN", "MAHARLIKA", "NARRA", "MOLAVE",
    "ACACIA", "DAMA DE NOCHE" };
const char* const kBarangays[]
    = { "SAN ISIDRO", "SAN ROQUE", "SANTO NINO", "POBLACION", "BAGONG SILANG", "MALANDAY", "SAN ANTONIO", "STA. LUCIA",
          "BAGUMBAYAN", "MALINTA", "PAG-ASA", "MAYBUNGA", "UGONG", "KAPITOLYO", "SAN JUAN", "STA. ANA", "CONCEPCION",
          "DOLORES", "MABOLO", "LAHUG", "TALAMBAN", "BAGONG BAYAN", "BARANGKA", "PINAGBUHATAN", "SUMILANG" };
const char* const kOccupations[] = { "TEACHER", "NURSE", "ENGINEER", "DRIVER", "FARMER", "FISHERMAN", "VENDOR",
    "SECRETARY", "ACCOUNTANT", "SALES CLERK", "SEAMAN", "CARPENTER", "ELECTRICIAN", "CALL CENTER AGENT",
    "SECURITY GUARD", "HOUSEWIFE", "STUDENT", "RETIRED", "BUSINESSMAN", "GOVERNMENT EMPLOYEE" };
const char* const kEmployers[] = { "PASIG RIVER SHIPPING CORP.", "MAKILING FOODS INC.",
    "SIERRA MADRE POWER AND LIGHT CO.", "MAYON CEMENT CORPORATION", "BANAUE TELECOMMUNICATIONS INC.",
    "TAAL BANK & TRUST, INC.", "DEPARTMENT OF EDUCATION", "CITY GOVERNMENT", "SELF-EMPLOYED" };
const char* const kComplaints[] = { "DENGUE FEVER", "COMMUNITY-ACQUIRED PNEUMONIA", "ACUTE GASTROENTERITIS",
    "URINARY TRACT INFECTION", "HYPERTENSIVE URGENCY", "TYPE 2 DIABETES MELLITUS, UNCONTROLLED",
    "BRONCHIAL ASTHMA IN ACUTE EXACERBATION", "ACUTE APPENDICITIS", "NORMAL SPONTANEOUS DELIVERY", "CHOLECYSTITIS",
    "TYPHOID FEVER", "LEPTOSPIROSIS", "CONGESTIVE HEART FAILURE", "CEREBROVASCULAR ACCIDENT", "FRACTURE, RIGHT RADIUS",
    "CHRONIC KIDNEY DISEASE", "PULMONARY TUBERCULOSIS", "ACUTE CORONARY SYNDROME" };
// One doctor, or two joined by " / " in 30% of confinements.
const char* const kDoctors[] = { "DR. RICARDO SANTIAGO", "DR. MARIA LOURDES TAN", "DR. ERNESTO VILLAROMAN",
    "DR. CECILIA DUMALAGAN", "DR. JOSE MARI ANGELES", "DR. FATIMA MACARAMBON",
    "DR. ROLANDO PE\xC3\x91"
    "AFLOR",
    "DR. ANNA LIZA CO", "DR. VICTOR MANALASTAS", "DR. GRACE OBRERO" };
// A billable outpatient item and its price.
struct Item
{
    const char* name;
    // Price in whole centavos, bound as pesos: 18900 becomes 189.0.
    int centavos;
};
// Outpatient charge items; each visit bills one to three of them, picked with repeats allowed.
const Item kItems[] = { { "CONSULTATION FEE", 50000 }, { "COMPLETE BLOOD COUNT", 35000 }, { "URINALYSIS", 15000 },
    { "FECALYSIS", 15000 }, { "CHEST X-RAY PA", 60000 }, { "ECG 12 LEADS", 45000 }, { "FASTING BLOOD SUGAR", 25000 },
    { "LIPID PROFILE", 120000 }, { "CREATININE", 30000 }, { "ULTRASOUND, WHOLE ABDOMEN", 250000 },
    { "DENGUE NS1 ANTIGEN", 110000 }, { "PARACETAMOL 500MG TAB X 10", 3500 }, { "AMOXICILLIN 500MG CAP X 21", 18900 },
    { "WOUND DRESSING", 40000 }, { "NEBULIZATION", 30000 }, { "CT SCAN, HEAD PLAIN", 650000 } };
const char* const kRelations[] = { "MOTHER", "FATHER", "SPOUSE", "SISTER", "BROTHER", "DAUGHTER", "SON", "AUNT" };

// The element count of a fixed array as an int, for the modulo that indexes kSpecialSurnames.
template <typename T, std::size_t N> constexpr int count(const T (&)[N])
{
    return int(N);
}

// The generator's random numbers: std::mt19937 gives the same sequence on every platform,
// and only its raw output is used, so the data depend on the seed alone.
class Random
{
public:
    explicit Random(quint32 seed)
        : m_engine(seed)
    {
    }
    // The raw 32-bit output reduced modulo n, giving 0 to n-1; n must be positive. For example,
    // below(41) gives 0 to 40, which Couple::plan turns into birth years from 1945 to 1985.
    int below(int n) { return int(m_engine() % std::uint32_t(n)); }
    // True for `percent` of the 100 possible values: chance(60) holds when below(100) is 0 to 59.
    bool chance(int percent) { return below(100) < percent; }
    // Uniform choice from a fixed array; every call consumes one number from the engine.
    template <typename T, std::size_t N> const T& pick(const T (&list)[N]) { return list[below(int(N))]; }

private:
    std::mt19937 m_engine;
};

// A prepared statement on the raw handle: the generator binds millions of values, so it
// stays below the connection's per-call machinery.
class Insert
{
public:
    // Prepares the statement once and throws DbError with the engine's message when the SQL does
    // not compile.
    Insert(sqlite3* db, const char* sql)
        : m_db(db)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            throw DbError(err::Engine, QStringLiteral("Training data: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
        m_owned.reset(stmt);
        m_stmt = stmt;
    }
    // Copying is disabled so that no two Inserts ever step the same prepared statement.
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    // SQLITE_TRANSIENT makes SQLite copy the bytes, so temporaries such as format() results may be
    // passed.
    Insert& text(int i, const std::string& v)
    {
        sqlite3_bind_text(m_stmt, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_STATIC means SQLite keeps only the pointer until the next step, so this overload
    // takes only string literals and entries of the constant tables.
    Insert& text(int i, const char* v)
    {
        sqlite3_bind_text(m_stmt, i, v, -1, SQLITE_STATIC);
        return *this;
    }
    Insert& null(int i)
    {
        sqlite3_bind_null(m_stmt, i);
        return *this;
    }
    Insert& number(int i, double v)
    {
        sqlite3_bind_double(m_stmt, i, v);
        return *this;
    }
    Insert& integer(int i, qint64 v)
    {
        sqlite3_bind_int64(m_stmt, i, v);
        return *this;
    }
    // Writes one row. Any result other than SQLITE_DONE, such as a constraint failure, throws, and
    // the caller's rollback undoes the run.
    void run()
    {
        if (sqlite3_step(m_stmt) != SQLITE_DONE)
            throw DbError(
                err::Engine, QStringLiteral("Training data: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
        // The reset readies the statement for the next row, and clearing the bindings sets every
        // parameter back to NULL, so a value left unbound for a row is written as NULL rather than
        // as the previous row's value.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

private:
    sqlite3* m_db;
    // Owns the prepared statement; m_stmt is the same pointer, kept for the bind calls.
    SqliteStatement m_owned;
    sqlite3_stmt* m_stmt = nullptr; // m_owned's
};

// Runs one or more SQL statements, as the rebuild script needs. The engine's error text is
// allocated by sqlite3_exec and freed here; when it is null, the connection's last error message
// is used instead.
void execRaw(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(error ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        throw DbError(err::Engine, QStringLiteral("Training data: %1").arg(msg));
    }
}

// Returns the first column of every row as text, with NULL becoming "". CodeLists and SetAside
// read their lists this way.
std::vector<std::string> column(sqlite3* db, const char* sql)
{
    std::vector<std::string> out;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        throw DbError(err::Engine, QStringLiteral("Training data: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
    const SqliteStatement stmt(raw);
    while (sqlite3_step(raw) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(raw, 0);
        out.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
    }
    return out;
}

// printf-style formatting into a 160-byte buffer; snprintf cuts off anything longer than 159
// characters.
std::string format(const char* fmt, auto... args)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, fmt, args...);
    return buffer;
}

// birth is kept as text so that makeNearDuplicate can swap its month and day by position.
struct Person
{
    std::string hospNum, last, first, middle, birth; // birth: yyyy-mm-dd or empty
    bool female = false;
};

// Zero-padded to yyyy-mm-dd, the form that SQLite's date() reads and that sorts as text.
std::string isoDate(int year, int month, int day)
{
    return format("%04d-%02d-%02d", year, month, day);
}

// Both year bounds are inclusive: randomDate(rnd, 2015, 2026) may yield any year from 2015 to
// 2026.
std::string randomDate(Random& rnd, int fromYear, int toYear)
{
    // Day 1 to 28 keeps every date valid without a calendar.
    return isoDate(fromYear + rnd.below(toYear - fromYear + 1), 1 + rnd.below(12), 1 + rnd.below(28));
}

// Sixty percent are mobile numbers with a prefix of 0915 to 0998; the rest are landlines.
std::string phone(Random& rnd)
{
    if (rnd.chance(60))
        return format("09%02d-%03d-%04d", 15 + rnd.below(84), rnd.below(1000), rnd.below(10000));
    return format("(02) 8%03d-%04d", rnd.below(1000), rnd.below(10000));
}

// Every 50th patient (and the second one) is a primary member, and the patient just before him is
// his spouse. Their genders and birth dates are planned together, when the spouse is made, so
// that a training family never contradicts the application window's family rules: both adults,
// of different genders, married, and every child born after both parents were at least 16.
enum class FamilyRole { None, Spouse, Primary };

// For example, i = 0 and 50 are spouses, i = 1 and 51 their primaries, and every other i has no
// family role.
FamilyRole familyRole(int i)
{
    if (i % 50 == 0)
        return FamilyRole::Spouse;
    if (i % 50 == 1)
        return FamilyRole::Primary;
    return FamilyRole::None;
}

struct Couple
{
    bool primaryFemale = false;
    std::string primaryBirth, spouseBirth;

    static Couple plan(Random& rnd)
    {
        Couple c;
        // The draws come in a fixed order (sex, primary year, spouse offset, then the two dates),
        // so one seed always gives the same couple.
        c.primaryFemale = rnd.chance(50);
        // Adults at any registration date (the earliest is in 2008).
        const int primaryYear = 1945 + rnd.below(41);
        // The spouse is up to six years older or younger, but born no later than 1988, so at least
        // 20 in 2008. Example: primary 1985 with offset +6 gives 1991, capped to 1988.
        const int spouseYear = std::min(1988, primaryYear - 6 + rnd.below(13));
        c.primaryBirth = randomDate(rnd, primaryYear, primaryYear);
        c.spouseBirth = randomDate(rnd, spouseYear, spouseYear);
        return c;
    }
    // The spouse is always of the other sex from the primary.
    bool female(FamilyRole role) const { return role == FamilyRole::Primary ? primaryFemale : !primaryFemale; }
    const std::string& birth(FamilyRole role) const { return role == FamilyRole::Primary ? primaryBirth : spouseBirth; }

    // The years in which a child of this couple may be born before the registration: from the year
    // after the younger parent turned 16 to the year the older turned 45.
    std::pair<int, int> childYears(int registeredYear) const
    {
        const int a = std::stoi(primaryBirth.substr(0, 4));
        const int b = std::stoi(spouseBirth.substr(0, 4));
        // Example: parents born 1970 and 1974, registered 2015: the first year is 1974 + 17 =
        // 1991, the last is min(2015, 2019, 2014) = 2014. When the first year exceeds the last,
        // the caller adds no children.
        return { std::max(a, b) + 17, std::min({ a + 45, b + 45, registeredYear - 1 }) };
    }
};

// A few patients are registered twice on purpose, as happens at a front desk: the second record
// (every 250th patient, from the 8th) is the patient before it with his last name spelled another
// way ("DELA CRUZ" / "DELACRUZ", "GONZALES" / "GONZALEZ", "VILLANUEVA" / "BILLANUEVA"), a first
// name such as "JOHN" typed "JON", and his birth date with day and month swapped or one digit
// off. They let trainees meet the registration's warning about patients who may be the same.
// Uses no random numbers, so the rest of the data stays as it was.
void makeNearDuplicate(Person& p, const Person& original)
{
    std::string last = original.last;
    if (const auto blank = last.find(' '); blank != std::string::npos)
        last.erase(blank, 1);
    else if (last.back() == 'Z')
        last.back() = 'S';
    else if (last.back() == 'S')
        last.back() = 'Z';
    else if (const auto v = last.find('V'); v != std::string::npos)
        last[v] = 'B';
    else if (const auto k = last.find('C');
             k != std::string::npos && k + 1 < last.size() && last[k + 1] != 'E' && last[k + 1] != 'I')
        last[k] = 'K';
    // An H in first place is kept (HAZEL stays HAZEL), so the first name changes only when an H
    // appears later on.
    std::string first = original.first;
    if (const auto h = first.find("H"); h != std::string::npos && h > 0)
        first.erase(h, 1); // JOHN / JON, ELIZABETH / ELIZABET
    p.last = last;
    p.first = first;
    p.middle = original.middle;
    p.female = original.female;
    p.birth = original.birth;
    // An empty birth date is copied as it is. Any other length is left unchanged.
    if (p.birth.size() == 10) { // yyyy-mm-dd
        const std::string month = p.birth.substr(5, 2), day = p.birth.substr(8, 2);
        // Day and month are two-digit text, so comparing them as strings works like comparing
        // numbers. For example, 1980-03-07 becomes 1980-07-03, while 1980-03-25 has no valid swap
        // and becomes 1981-03-25; a final year digit of 9 becomes 8, so the year stays four
        // digits.
        if (day != month && day <= "12")
            p.birth = p.birth.substr(0, 4) + "-" + day + "-" + month;
        else
            p.birth[3] = p.birth[3] == '9' ? '8' : char(p.birth[3] + 1); // one digit of the year
    }
}

// The code lists the generated patients draw from.
struct CodeLists
{
    // Zip codes and towns are both read in ZipCode order, but insertMaster draws each with its own
    // index, so a patient's town need not belong to his zip code. An empty table gives an empty
    // list, and every pick handles that case.
    explicit CodeLists(sqlite3* h)
        : zips(column(h, "SELECT ZipCode FROM tbZipCodes ORDER BY ZipCode"))
        , towns(column(h, "SELECT Town FROM tbZipCodes ORDER BY ZipCode"))
        , religions(column(h, "SELECT ReligionCode FROM tbReligions ORDER BY ReligionCode"))
        , nationalities(column(h, "SELECT NationalityCode FROM tbNationalities ORDER BY NationalityCode"))
        , companies(column(h, "SELECT AccountNumber FROM tbCompanies ORDER BY AccountNumber"))
    {
    }

    std::vector<std::string> zips, towns, religions, nationalities, companies;
};

// The usual code most of the time (when the list has it), otherwise any code of the list.
std::string pickOr(Random& rnd, const std::vector<std::string>& list, const char* usual, int usualPercent)
{
    // A random number is used up only when the usual code is in the list. For FIL at 92%, it is
    // chosen 92% of the time, plus its share of the uniform pick in the other 8%.
    for (const std::string& s : list)
        if (s == usual && rnd.chance(usualPercent))
            return s;
    // An empty list gives an empty code.
    return list.empty() ? std::string() : list[std::size_t(rnd.below(int(list.size())))];
}

// The name indexes are built once after loading: much faster than keeping them up to date. So are
// the triggers that keep the All Qualified list: it is counted once at the end.
class SetAside
{
public:
    // Runs inside the caller's transaction, so a rollback brings back everything dropped here.
    // Nothing is restored on destruction: restore must be called before the commit.
    explicit SetAside(sqlite3* h)
        : m_h(h)
    {
        // Automatic indexes behind UNIQUE and PRIMARY KEY constraints have no sql text; they are
        // neither dropped nor recreated.
        m_indexSql = column(h,
            "SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND tbl_name IN "
            "('tbMaster', 'tbAdmissions', 'tbOutPatientCharges')");
        const std::vector<std::string> indexNames = column(h,
            "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND tbl_name IN "
            "('tbMaster', 'tbAdmissions', 'tbOutPatientCharges')");
        for (const std::string& name : indexNames)
            execRaw(h, "DROP INDEX \"" + name + "\"");
        m_triggerSql = column(h,
            "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'tr%Qualified%' AND tbl_name IN "
            "('tbMaster', 'tbAdmissions', 'tbOutPatientCharges', 'tbMembers')");
        const std::vector<std::string> triggerNames = column(h,
            "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'tr%Qualified%' AND tbl_name IN "
            "('tbMaster', 'tbAdmissions', 'tbOutPatientCharges', 'tbMembers')");
        for (const std::string& name : triggerNames)
            execRaw(h, "DROP TRIGGER \"" + name + "\"");
    }

    // Replays the saved CREATE statements: first the indexes, then the triggers.
    void restore() const
    {
        for (const std::string& sql : m_indexSql)
            execRaw(m_h, sql);
        for (const std::string& sql : m_triggerSql)
            execRaw(m_h, sql);
    }

private:
    sqlite3* m_h;
    std::vector<std::string> m_indexSql;
    std::vector<std::string> m_triggerSql;
};

// The statements that write the generated rows, prepared once.
struct Inserts
{
    // The three Key columns reuse parameters ?2 to ?4 with apostrophes and blanks removed, so
    // "O'BRIEN" is stored as OBRIEN and "DE LEON" as DELEON. The discharge date is the admission
    // date plus ?4 days. The medical history and reason rows skip duplicate keys (INSERT OR
    // IGNORE).
    explicit Inserts(sqlite3* h)
        : master(h,
            "INSERT INTO tbMaster (HospNum, LastName, FirstName, MiddleName, BirthDate, CardNumber, IDNum, Gender, "
            "CivilStatus, HouseStreet, Barangay, ZipCode, HomeTelNum, Occupation, Employer, BirthPlace, "
            "NationalityCode, "
            "ReligionCode, ContactName, ContactAddress, ContactTelNum, ContactRelation, Registered, LastKey, "
            "FirstKey, MiddleKey, LastNameSound, FirstNameSound) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, "
            "?22, ?23, replace(replace(?2, '''', ''), ' ', ''), replace(replace(?3, '''', ''), ' ', ''), "
            "replace(replace(?4, '''', ''), ' ', ''), kn_sound_key(?2), kn_sound_key(?3))")
        , admission(h,
              "INSERT INTO tbAdmissions (AdmissionNum, HospNum, AdmissionDate, DischargeDate, Complaint, Doctors) "
              "VALUES (?1, ?2, ?3, date(?3, '+' || ?4 || ' days'), ?5, ?6)")
        , charge(h,
              "INSERT INTO tbOutPatientCharges (HospNum, AdmissionNum, ChargeDate, Item, Amount) VALUES (?1, ?2, ?3, "
              "?4, ?5)")
        , member(h,
              "INSERT INTO tbMembers (HospNum, MembershipType, Active, CellNum, EmailAddr, EducAttain, MonthlyIncome, "
              "HealthCare, CompanyID, CoverageThirdParty, OtherDoctor, UtilizationOutPatient, Registered, "
              "RegisteredBy) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, 'TRAINING')")
        , family(h,
              "INSERT INTO tbMemberFamily (HospNum, LastName, FirstName, MiddleName, BirthDate, Address, Age, Gender, "
              "Relationship) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
        , link(h, "INSERT INTO tbMemberExtension (HospNum, PrimaryHospNum, Active, Linked) VALUES (?1, ?2, 1, ?3)")
        , history(
              h, "INSERT OR IGNORE INTO tbMemberMedicalHistory (HospNum, MedicalHistoryID, Others) VALUES (?1, ?2, ?3)")
        , reason(h, "INSERT OR IGNORE INTO tbMemberReasons (HospNum, ReasonID, Others) VALUES (?1, ?2, ?3)")
        , work(h,
              "INSERT INTO tbMemberCompany (HospNum, TelNum, Street, Barangay, Fax, ZipCode) VALUES (?1, ?2, ?3, ?4, "
              "'', ?5)")
    {
    }

    // All nine are prepared in this order when Inserts is built and finalized together when it
    // goes out of scope.
    Insert master, admission, charge, member, family, link, history, reason, work;
};

// What the generator carries from one patient to the next.
struct Carried
{
    // The patient made just before; a primary member's family list takes this patient as his
    // spouse, and a near-duplicate copies his details.
    Person previous;
    std::string previousAddress;
    Couple couple;
    // Before the first patient it holds the count of existing confinements plus distinct
    // outpatient visit numbers; each new stay or visit adds one.
    qint64 admissionCounter = 0;
};

// The names, sex and birth date of patient i: one of a planned couple, or anyone.
Person newPerson(Random& rnd, int i, const std::string& hospNum, Carried& carried)
{
    // The random draws come in a fixed order (last name, couple plan for a spouse, sex, first
    // name, middle name, birth date), so a given seed and patient index always give the same
    // person.
    Person p;
    p.hospNum = hospNum;
    // A few apostrophe names at fixed places, so even a small training file has them.
    p.last = (i % 997 == 5) ? kSpecialSurnames[(i / 997) % count(kSpecialSurnames)] : rnd.pick(kSurnames);
    const FamilyRole role = familyRole(i);
    if (role == FamilyRole::Spouse)
        carried.couple = Couple::plan(rnd);
    // Spouse and primary take their sex from the couple planned at the spouse, which is always the
    // patient made just before the primary.
    p.female = role == FamilyRole::None ? rnd.chance(50) : carried.couple.female(role);
    p.first = p.female ? rnd.pick(kFemaleNames) : rnd.pick(kMaleNames);
    p.middle = rnd.chance(95) ? rnd.pick(kSurnames) : "";
    // Anyone outside a couple has a 3% chance of no birth date.
    if (role != FamilyRole::None)
        p.birth = carried.couple.birth(role);
    else if (rnd.chance(97))
        p.birth = randomDate(rnd, 1935, 2024);
    // Because 250 is a multiple of 50, i % 250 == 7 always gives i % 50 == 7, so a near-duplicate
    // is never a spouse or a primary. Its hospital number stays its own.
    if (i % 250 == 7)
        makeNearDuplicate(p, carried.previous);
    return p;
}

// The patient's row of the master file; returns his address (street, barangay).
std::string insertMaster(Inserts& in, Random& rnd, const CodeLists& codes, const Person& p, FamilyRole role)
{
    Insert& master = in.master;
    const std::vector<std::string>& zips = codes.zips;
    const std::vector<std::string>& towns = codes.towns;
    // A patient with no birth date is treated as born in 1980 when his civil status and occupation
    // are chosen.
    const int birthYear = p.birth.empty() ? 1980 : std::stoi(p.birth.substr(0, 4));
    const std::string street = format("%d %s ST.", 1 + rnd.below(2500), rnd.pick(kStreets));
    const std::string barangay = format("BRGY. %s", rnd.pick(kBarangays));
    const std::string zip = zips.empty() ? std::string() : zips[std::size_t(rnd.below(int(zips.size())))];
    // Couples are "2" (married), anyone born in 2010 or later is "0", and everyone else draws a
    // status from 1 to 5.
    const std::string civil = role != FamilyRole::None ? "2"
        : birthYear >= 2010                            ? "0"
                                                       : std::to_string(1 + rnd.below(5));

    master.text(1, p.hospNum).text(2, p.last).text(3, p.first).text(4, p.middle);
    p.birth.empty() ? master.null(5) : master.text(5, p.birth);
    // Thirty percent carry a card number equal to their hospital number; the rest leave it NULL.
    rnd.chance(30) ? master.text(6, p.hospNum) : master.null(6);
    rnd.chance(40) ? master.text(7, format("ID-%06d", rnd.below(1000000))) : master.null(7);
    master.text(8, p.female ? "F" : "M").text(9, civil).text(10, street).text(11, barangay).text(12, zip);
    master.text(13, phone(rnd)).text(14, birthYear >= 2008 ? "STUDENT" : rnd.pick(kOccupations));
    rnd.chance(60) ? master.text(15, rnd.pick(kEmployers)) : master.text(15, "");
    master.text(16, towns.empty() ? std::string() : towns[std::size_t(rnd.below(int(towns.size())))]);
    master.text(17, pickOr(rnd, codes.nationalities, "FIL", 92)).text(18, pickOr(rnd, codes.religions, "RC", 80));
    master.text(
        19, format("%s, %s", rnd.pick(kSurnames), rnd.chance(50) ? rnd.pick(kFemaleNames) : rnd.pick(kMaleNames)));
    master.text(20, format("%s, %s", street.c_str(), barangay.c_str())).text(21, phone(rnd));
    // The registration time is always 08:00:00, on a date from 2000 to 2025.
    master.text(22, rnd.pick(kRelations)).text(23, randomDate(rnd, 2000, 2025) + " 08:00:00");
    master.run();
    // Matches the contact address bound as ?20. Carried keeps it for the family rows of the next
    // primary member.
    return street + ", " + barangay;
}

// Confinements and outpatient visits for about a third of the patients.
void insertServices(
    Inserts& in, Random& rnd, const std::string& hospNum, Carried& carried, TrainingDataSummary& summary)
{
    Insert& admission = in.admission;
    Insert& charge = in.charge;
    qint64& admissionCounter = carried.admissionCounter;
    // A quarter of patients get one to three confinements, each numbered IPD- with the next
    // counter value, e.g. IPD-00000001 when the counter starts at 0.
    if (rnd.chance(25)) {
        const int stays = 1 + rnd.below(3);
        for (int s = 0; s < stays; ++s) {
            ++admissionCounter;
            admission.text(1, format("IPD-%08lld", static_cast<long long>(admissionCounter)))
                .text(2, hospNum)
                .text(3, randomDate(rnd, 2015, 2026))
                .integer(4, 1 + rnd.below(10))
                .text(5, rnd.pick(kComplaints))
                .text(6,
                    rnd.chance(30) ? format("%s / %s", rnd.pick(kDoctors), rnd.pick(kDoctors))
                                   : std::string(rnd.pick(kDoctors)));
            admission.run();
            ++summary.admissions;
        }
    }
    // Separately, 35% get one or two outpatient visits. Each visit's one to three charges share
    // one OPD- number and one date.
    if (rnd.chance(35)) {
        const int visits = 1 + rnd.below(2);
        for (int v = 0; v < visits; ++v) {
            ++admissionCounter;
            const std::string visit = format("OPD-%08lld", static_cast<long long>(admissionCounter));
            const std::string day = randomDate(rnd, 2015, 2026);
            const int items = 1 + rnd.below(3);
            for (int k = 0; k < items; ++k) {
                const Item& item = rnd.pick(kItems);
                charge.text(1, hospNum).text(2, visit).text(3, day).text(4, item.name).number(5, item.centavos / 100.0);
                charge.run();
                ++summary.outpatientCharges;
            }
        }
    }
}

// Patient i made a primary member: his membership; the patient before him on his family list as
// spouse, and every other such spouse an extension member, the rest only qualify; their children;
// his illnesses, reasons and work.
void insertPrimaryMember(Inserts& in, Random& rnd, const CodeLists& codes, int i, const Person& p,
    const Carried& carried, TrainingDataSummary& summary)
{
    Insert& member = in.member;
    Insert& family = in.family;
    Insert& link = in.link;
    Insert& history = in.history;
    Insert& reason = in.reason;
    Insert& work = in.work;
    const std::vector<std::string>& companies = codes.companies;
    const std::vector<std::string>& zips = codes.zips;
    const Person& previous = carried.previous;
    const std::string& previousAddress = carried.previousAddress;
    const Couple& couple = carried.couple;
    const std::string registered = randomDate(rnd, 2008, 2026) + " 09:30:00";
    const std::string healthCare = std::to_string(1 + rnd.below(5));
    // healthCare is a single digit, so the text comparison holds for "3", "4" and "5". Only these
    // members may name a company, and only when tbCompanies has rows.
    const bool thirdParty = healthCare >= "3";
    member.text(1, p.hospNum).text(2, "P").integer(3, rnd.chance(90) ? 1 : 0).text(4, phone(rnd));
    member.text(5, format("%s.%s@example.ph", p.first.substr(0, 1).c_str(), p.hospNum.c_str()));
    member.text(6, std::to_string(2 + rnd.below(7))).text(7, std::to_string(2 + rnd.below(9)));
    member.text(8, healthCare);
    member.text(
        9, thirdParty && !companies.empty() ? companies[std::size_t(rnd.below(int(companies.size())))] : std::string());
    member.text(10, thirdParty ? std::to_string(rnd.below(2)) : "1").text(11, std::to_string(rnd.below(2)));
    member.text(12, std::to_string(1 + rnd.below(5))).text(13, registered);
    member.run();
    ++summary.primaryMembers;

    // The spouse row is the previous patient. The couple planning makes him of the other sex, and
    // gives his birth date.
    family.text(1, p.hospNum).text(2, previous.last).text(3, previous.first).text(4, previous.middle);
    previous.birth.empty() ? family.null(5) : family.text(5, previous.birth);
    // Family ages are as the clerk typed them when the member registered.
    const int registeredYear = std::stoi(registered.substr(0, 4));
    // The age in the registration year. An empty birth date, or one after registration, gives "".
    // For example, born 1975 and registered 2010 gives "35".
    const auto ageIn = [&](const std::string& birth) {
        const int age = birth.empty() ? -1 : registeredYear - std::stoi(birth.substr(0, 4));
        return age < 0 ? std::string() : std::to_string(age);
    };
    family.text(6, previousAddress)
        .text(7, ageIn(previous.birth))
        .text(8, previous.female ? "F" : "M")
        .text(9, "Spouse");
    family.run();
    // Zero to two children, drawn only when childYears leaves at least one year; otherwise no
    // random number is used here.
    const auto [firstChildYear, lastChildYear] = couple.childYears(registeredYear);
    const int children = firstChildYear <= lastChildYear ? rnd.below(3) : 0;
    for (int c = 0; c < children; ++c) {
        const bool girl = rnd.chance(50);
        family.text(1, p.hospNum).text(2, p.last).text(3, girl ? rnd.pick(kFemaleNames) : rnd.pick(kMaleNames));
        const std::string birth = randomDate(rnd, firstChildYear, lastChildYear);
        // A child takes the primary's last name and the spouse's last name as middle name. Born no
        // later than the year before registration, every child's age is at least 1.
        family.text(4, previous.last).text(5, birth).text(6, previousAddress);
        family.text(7, ageIn(birth)).text(8, girl ? "F" : "M").text(9, "Son/Daughter");
        family.run();
    }
    summary.familyMembers += 1 + children;

    // Every other couple: i = 1 and 101 make the spouse an extension member linked to the primary,
    // while i = 51 and 151 do not.
    if ((i / 50) % 2 == 0) {
        member.text(1, previous.hospNum).text(2, "E").integer(3, 1).text(4, phone(rnd)).text(5, "");
        member.text(6, "2").text(7, "2").text(8, healthCare).text(9, "").text(10, "1").text(11, "1");
        member.text(12, "5").text(13, registered);
        member.run();
        link.text(1, previous.hospNum).text(2, p.hospNum).text(3, registered);
        link.run();
        ++summary.extensionMembers;
    }
    // Each of the seven history items has a 15% chance; only item 7 carries text.
    for (int k = 1; k <= 7; ++k)
        if (rnd.chance(15)) {
            history.text(1, p.hospNum).integer(2, k).text(3, k == 7 ? "THYROID CANCER" : "");
            history.run();
        }
    // Each of the thirteen reasons has a 25% chance; only 5, 6 and 7 carry text.
    for (int k = 1; k <= 13; ++k)
        if (rnd.chance(25)) {
            reason.text(1, p.hospNum).integer(2, k);
            reason.text(3,
                k == 5       ? "DIALYSIS CENTER"
                    : k == 6 ? "CARDIAC REHABILITATION"
                    : k == 7 ? "NEAR OUR HOUSE"
                             : "");
            reason.run();
        }
    // Sixty percent record a workplace, always with the first zip code in the list, or "" when the
    // list is empty.
    if (rnd.chance(60)) {
        work.text(1, p.hospNum)
            .text(2, phone(rnd))
            .text(3, format("%d %s ST.", 1 + rnd.below(900), rnd.pick(kStreets)));
        work.text(4, format("BRGY. %s", rnd.pick(kBarangays))).text(5, zips.empty() ? std::string() : zips.front());
        work.run();
    }
}

} // namespace

TrainingDataSummary generateTrainingData(EmbeddedConnection& db, int patients, quint32 seed)
{
    TrainingDataSummary summary;
    // Zero or a negative count writes nothing and returns empty counts.
    if (patients <= 0)
        return summary;
    // The run commits or rolls back as a whole, so it cannot be nested in the caller's
    // transaction.
    if (db.inTransaction())
        throw DbError(err::Engine, QStringLiteral("Training data are generated in a transaction of their own."));
    sqlite3* h = db.handle();
    Random rnd(seed);
    // The code lists are read before the lock is taken.
    const CodeLists codes(h);

    // IMMEDIATE takes the write lock at once, so no other writer can change the sequence or the
    // tables during the run.
    execRaw(h, "BEGIN IMMEDIATE");
    try {
        const SetAside setAside(h);
        const std::vector<std::string> last = column(h, "SELECT LastValue FROM tbSequences WHERE Name = 'HospNum'");
        // Numbers continue the HospNum series: LastValue 1000250 gives 1000251 as the first. With
        // no sequence row, numbering starts at 1000001.
        const qint64 firstNumber = (last.empty() ? 1000000 : std::stoll(last[0])) + 1;
        Carried carried;
        // Confinement and outpatient visit numbers share one counter.
        carried.admissionCounter = std::stoll(column(h,
            "SELECT (SELECT COUNT(*) FROM tbAdmissions) + (SELECT COUNT(DISTINCT AdmissionNum) FROM "
            "tbOutPatientCharges)")[0]);
        // Prepared only after SetAside has dropped the indexes and triggers.
        Inserts in(h);

        // Patients are made strictly in index order, because Carried links each patient to the one
        // before.
        for (int i = 0; i < patients; ++i) {
            const Person p = newPerson(rnd, i, std::to_string(firstNumber + i), carried);
            const std::string address = insertMaster(in, rnd, codes, p, familyRole(i));
            ++summary.patients;
            insertServices(in, rnd, p.hospNum, carried, summary);
            // Every 50th patient (and the second one, so that a small file has members) becomes
            // a primary member.
            if (i >= 1 && (i % 50 == 1))
                insertPrimaryMember(in, rnd, codes, i, p, carried, summary);
            // Stored after the patient's rows are written, so a primary member sees his spouse
            // here.
            carried.previous = p;
            carried.previousAddress = address;
        }

        // MAX keeps a larger value already in the sequence. Example: first number 1000251 and 100
        // patients give 1000350.
        execRaw(h,
            format("UPDATE tbSequences SET LastValue = MAX(LastValue, %lld) WHERE Name = 'HospNum'",
                static_cast<long long>(firstNumber + patients - 1)));
        // The indexes are rebuilt once over all the new rows, and only then the triggers come
        // back, so none of them fired during loading.
        setAside.restore();
        // Counts the All Qualified list afresh, since its triggers were dropped while the rows
        // went in.
        execRaw(h, EmbeddedConnection::schemaScript(QStringLiteral("all_qualified_rebuild.sql")).toStdString());
        execRaw(h, "COMMIT");
    } catch (...) {
        // Its result is ignored: the original exception is the one rethrown. The rollback also
        // brings back the dropped indexes and triggers.
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // Runs after the commit to refresh the query planner's statistics for the new row counts.
    execRaw(h, "ANALYZE");
    return summary;
}

} // namespace kinmora
