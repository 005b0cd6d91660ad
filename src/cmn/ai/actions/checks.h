#pragma once
// The body-check tables: the check id data and the check reactions.

bool CHECK_LoadIdData();
bool CHECK_LoadReactions();
