// Least roster line builder: builds no lines yet; the roster rows keep the lines they were written with.
#include "cmn/leaguelogic/roster_line_builder.h"

void RosterLineBuilder::Reset() {}

void RosterLineBuilder::BuildLines() {}

void RosterLineBuilder::ReleaseRoster() {}
