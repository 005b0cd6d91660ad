#pragma once
// Registry access: every call works on the key last selected with
// REG_setkey, under the current user's hive, or for REG_readstringlm under
// the machine's (host/files/registry.h keeps the hives in settings files). Reads
// report 0 when the value was read and 1 when the key or the value is
// missing or of another type (the output untouched); writes report 1 when
// written. Writes change the hive in memory; REG_flush stores it.

#include <cstdint>

// The product key and its sub-keys.
inline constexpr const char* REG_PRODUCT_KEY = "SOFTWARE\\Quorvel\\Gelvaro DEMO";
inline constexpr const char* REG_SOUND_KEY = "SOFTWARE\\Quorvel\\Gelvaro DEMO\\Sound Settings";
inline constexpr const char* REG_DETAILS_KEY = "SOFTWARE\\Quorvel\\Gelvaro DEMO\\Details Settings";
inline constexpr const char* REG_CAMERA_KEY = "SOFTWARE\\Quorvel\\Gelvaro DEMO\\Camera Settings";

void REG_setkey(const char* path);
int REG_readdword(int32_t* out, const char* name);
// size: the buffer's bytes on the way in, the bytes read (terminator
// included) on the way out. A text that does not fit is missing.
int REG_readstring(char* out, const char* name, uint32_t* size);
int REG_readstringlm(char* out, const char* name, uint32_t* size);
int REG_writedword(const int32_t* value, const char* name);
int REG_writestring(const char* text, const char* name);
// Stores the current user's hive; 1 when the selected key exists and the
// file was written. A file that cannot be stored is said on stderr (once,
// until a store succeeds again) and the run goes on with what it holds.
int REG_flush();
// Drops the hives held in memory, so the next call reads the files again.
void REG_forget();
