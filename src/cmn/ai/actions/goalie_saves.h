#pragma once
// The goalie-save tables.

void GOALIESAVE_FreeTables();
