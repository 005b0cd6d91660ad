#pragma once
// The fixed choice lists of the create-player and create-team pages: texts by
// index and, where a list has them, the sound ids; the head types with their
// keys. Texts of an index outside a list are empty (the getter answers false).

#include <cstdint>

constexpr int32_t CUSTOM_NICKNAMES = 50;
constexpr int32_t CUSTOM_COUNTRIES = 82;
constexpr int32_t CUSTOM_CITIES = 131;
constexpr int32_t CUSTOM_CHANTS = 9;
constexpr int32_t CUSTOM_GOAL_HORNS = 32;
constexpr int32_t CUSTOM_PERIOD_HORNS = 21;
constexpr int32_t CUSTOM_PREFAB_NAMES = 211;
constexpr int32_t CUSTOM_HEAD_TYPES = 51;

struct CustomHeadType {
  int16_t key;
  int16_t value;
};

int32_t CustomData_NickNameCount();
int32_t CustomData_CountryCount();
int32_t CustomData_CityCount();
int32_t CustomData_ChantCount();
int32_t CustomData_PeriodHornCount();
int32_t CustomData_PrefabNameCount();

// The text of entry n, or "" and false outside the list.
bool CustomData_GetNickName(int32_t n, const char** out);
// The country's word-table key (the birth-place table's entry n).
bool CustomData_GetCountryName(int32_t n, const char** out);
bool CustomData_GetCityName(int32_t n, const char** out);
bool CustomData_GetChantName(int32_t n, const char** out);
bool CustomData_GetGoalHornName(int32_t n, const char** out);
bool CustomData_GetPeriodHornName(int32_t n, const char** out);
bool CustomData_GetPrefabName(int32_t n, const char** out);
bool CustomData_GetPlayStyleNameA(int32_t n, const char** out);
bool CustomData_GetPlayStyleNameB(int32_t n, const char** out);

// Sound ids by index; an index outside the list comes back unchanged.
int32_t CustomData_GetCitySound(int32_t n);
int32_t CustomData_GetChantSound(int32_t n);
int32_t CustomData_GetGoalHornSound(int32_t n);
int32_t CustomData_GetPeriodHornSound(int32_t n);
int32_t CustomData_GetPrefabNameSound(int32_t n);

// The head type of entry n (0..50); -1 gives the custom key last found.
int16_t CustomData_GetHeadTypeKey(int32_t n);
// The entry of a key, or -1: a key outside the table is kept as the custom
// key.
int32_t CustomData_FindHeadType(int16_t key);
// The value of a key's entry; the key itself for the custom key.
int16_t CustomData_HeadTypeValue(int16_t key);
