#include "cmn/league/records/league_rookie_writer.h"

bool LeagueRookieWriter::InsertRookie(LeaguePlayerRecord*) { return false; }
