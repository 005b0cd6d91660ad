#pragma once
// Fouls a contact may draw.

struct CheckRecord;
class CAIObject;

// The referee's view of a contact: true when a foul was called.
bool FOUL_Attempt(CAIObject* offender, const CheckRecord& record, int injured);
