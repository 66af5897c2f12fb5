#pragma once

#include <QtGlobal>

namespace kinmora {

class EmbeddedConnection;

// What generateTrainingData added.
struct TrainingDataSummary
{
    int patients = 0;
    int admissions = 0;
    int outpatientCharges = 0;
    int primaryMembers = 0;
    int extensionMembers = 0;
    int familyMembers = 0;
};

// Adds fictional patients for training and benchmarks: Filipino-style names (a few with an
// apostrophe, such as O'BRIEN), addresses from the zip code list, birth dates, phones, some card
// and ID numbers, confinements with complaints and doctors, outpatient charges, and members:
// primary members with family lists, some of whom are extension members, some only qualified.
// The same count and seed always give the same data. Hospital numbers continue the HospNum
// sequence. Runs as one transaction (all or nothing); a million patients take well under two
// minutes. The code lists must be loaded first (their codes are used).
TrainingDataSummary generateTrainingData(EmbeddedConnection& db, int patients, quint32 seed);

} // namespace kinmora
