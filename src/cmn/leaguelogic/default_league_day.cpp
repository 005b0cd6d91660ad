/*
 * Holds the fallback league day, counted with 1 January 1900 as day 0.
 */
#include "cmn/leaguelogic/default_league_day.h"

constinit const uint16_t g_DefaultLeagueDay = 37900;
