/*
 * Turns settings text into typed values held in memory and back again, and carries that text to
 * and from disk. Loading clears the store, reads the file under a size limit and hands the text to
 * parse, which cuts it into lines and lets unquote and parseData read each value. Saving runs the
 * other way: format builds the text with quote, and the result takes its final name only after it
 * has been synced. The reading and writing helpers mirror each other, so a new escape or data form
 * needs both sides.
 */
#include "host/files/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>

#include "host/system/folders.h"

namespace host {
namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two hex digits make one byte, "ab" giving 10 * 16 + 11 = 171. A missing or bad digit gives -1,
// which no byte can equal.
int hexByte(std::string_view text, size_t at) {
  if (at + 2 > text.size()) return -1;
  int high = hexDigit(text[at]);
  int low = hexDigit(text[at + 1]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// A quoted text at the start of rest; on success rest moves past its closing quote.
bool unquote(std::string_view* rest, std::string* out) {
  std::string_view text = *rest;
  if (text.empty() || text[0] != '"') return false;
  out->clear();
  size_t at = 1;
  while (at < text.size()) {
    char c = text[at];
    if (c == '"') {
      *rest = text.substr(at + 1);
      return true;
    }
    // The limit counts decoded characters, so an escape such as \x1f counts once although it takes
    // four characters in the file.
    if (out->size() >= REGISTRY_DATA_MAX) return false;
    if (c != '\\') {
      out->push_back(c);
      ++at;
      continue;
    }
    if (at + 1 >= text.size()) return false;
    char escaped = text[at + 1];
    if (escaped == '\\' || escaped == '"') {
      out->push_back(escaped);
      at += 2;
    } else if (escaped == 'x') {
      int value = hexByte(text, at + 2);
      if (value < 0) return false;
      out->push_back(static_cast<char>(value));
      at += 4;
    } else {
      return false;
    }
  }
  return false;
}

// Control bytes are escaped because a raw line feed would end the item's line early; it goes out
// as \x0a and unquote turns it back into one byte.
void quote(const std::string& text, std::string* out) {
  out->push_back('"');
  for (char c : text) {
    // The unsigned copy keeps bytes from 0x80 up out of the control range: as a signed char they
    // would be negative and so below 0x20.
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out->push_back('\\');
      out->push_back(c);
    } else if (byte < 0x20) {
      char escaped[5];
      std::snprintf(escaped, sizeof(escaped), "\\x%02x", byte);
      *out += escaped;
    } else {
      out->push_back(c);
    }
  }
  out->push_back('"');
}

// The data after "name"=; false when it is not one of the three forms.
bool parseData(std::string_view data, RegistryValue* value) {
  constexpr std::string_view kDword = "dword:";
  constexpr std::string_view kHex = "hex:";
  if (data.substr(0, kDword.size()) == kDword) {
    data.remove_prefix(kDword.size());
    // Exactly eight digits are required, the form format writes: 00000064 is 100, while a bare 64
    // is refused.
    if (data.size() != 8) return false;
    uint32_t number = 0;
    for (char c : data) {
      int digit = hexDigit(c);
      if (digit < 0) return false;
      number = number << 4 | static_cast<uint32_t>(digit);
    }
    value->type = RegistryValue::Type::Dword;
    value->number = number;
    return true;
  }
  if (data.substr(0, kHex.size()) == kHex) {
    data.remove_prefix(kHex.size());
    value->type = RegistryValue::Type::Binary;
    value->bytes.clear();
    // Each byte takes three characters, two digits and a comma, so "01,ab,ff" is read at 0, 3 and
    // 6; the last byte has no comma to check.
    for (size_t at = 0; at < data.size(); at += 3) {
      int byte = hexByte(data, at);
      if (byte < 0 || value->bytes.size() >= REGISTRY_DATA_MAX) return false;
      if (at + 2 < data.size() && data[at + 2] != ',') return false;
      value->bytes.push_back(static_cast<uint8_t>(byte));
    }
    // A trailing comma gets through the loop, since "01," ends at 3, and is caught here. No digits
    // at all is a valid empty value.
    return data.empty() || data.back() != ',';
  }
  value->type = RegistryValue::Type::String;
  return unquote(&data, &value->text) && data.empty();
}

}  // namespace

bool RegistryStore::NoCase::operator()(const std::string& a, const std::string& b) const {
  return strcasecmp(a.c_str(), b.c_str()) < 0;
}

void RegistryStore::parse(const std::string& text, std::vector<std::string>* problems) {
  keys.clear();
  auto passOver = [&](size_t line, const char* what) {
    if (problems) problems->push_back("line " + std::to_string(line) + ": " + what);
  };
  // Points into the map at the key being filled; adding further keys to a std::map does not move
  // it.
  Values* current = nullptr;
  size_t lineNumber = 0;
  size_t at = 0;
  while (at < text.size()) {
    ++lineNumber;
    size_t end = text.find('\n', at);
    if (end == std::string::npos) {
      // The writer ends every line: a last line without its end was cut off.
      passOver(lineNumber, "cut off before its end");
      break;
    }
    std::string_view line(text.data() + at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // Dropping the current key first keeps the values under a bad key line from landing in the
      // key before it.
      current = nullptr;
      if (line.back() != ']' || line.size() < 3) {
        passOver(lineNumber, "key without its closing bracket");
      } else if (line.size() - 2 > REGISTRY_NAME_MAX) {
        passOver(lineNumber, "key name too long");
      } else {
        // A key that appears twice, in whatever case, gathers its values in one entry, and a
        // repeated value name takes the later data.
        current = &keys[std::string(line.substr(1, line.size() - 2))];
      }
      continue;
    }
    std::string name;
    std::string_view rest = line;
    RegistryValue value;
    if (!current) {
      passOver(lineNumber, "value outside a key");
    } else if (!unquote(&rest, &name) || rest.empty() || rest[0] != '=') {
      passOver(lineNumber, "value name unreadable");
    } else if (name.size() > REGISTRY_NAME_MAX) {
      passOver(lineNumber, "value name too long");
    } else if (!parseData(rest.substr(1), &value)) {
      passOver(lineNumber, "value data unreadable");
    } else {
      (*current)[name] = value;
    }
  }
}

// Keys and values come out in the maps' caseless order, not in the order they were set or read;
// comments of a file read earlier are not kept.
std::string RegistryStore::format() const {
  std::string text = "; Gelvaro settings\n";
  for (const auto& [key, values] : keys) {
    text += "\n[" + key + "]\n";
    for (const auto& [name, value] : values) {
      quote(name, &text);
      text += '=';
      switch (value.type) {
        case RegistryValue::Type::Dword: {
          char number[16];
          std::snprintf(number, sizeof(number), "dword:%08x", value.number);
          text += number;
          break;
        }
        case RegistryValue::Type::Binary:
          text += "hex:";
          for (size_t i = 0; i < value.bytes.size(); ++i) {
            char byte[4];
            std::snprintf(byte, sizeof(byte), i ? ",%02x" : "%02x", value.bytes[i]);
            text += byte;
          }
          break;
        case RegistryValue::Type::String:
          quote(value.text, &text);
          break;
      }
      text += '\n';
    }
  }
  return text;
}

bool RegistryStore::hasKey(const std::string& key) const { return keys.count(key) != 0; }

const RegistryValue* RegistryStore::find(const std::string& key, const std::string& name) const {
  auto k = keys.find(key);
  if (k == keys.end()) return nullptr;
  auto v = k->second.find(name);
  return v == k->second.end() ? nullptr : &v->second;
}

// An empty key is refused because parse would pass over its line "[]", but an empty value name is
// allowed.
bool RegistryStore::set(const std::string& key, const std::string& name, const RegistryValue& value) {
  if (key.empty() || key.size() > REGISTRY_NAME_MAX || name.size() > REGISTRY_NAME_MAX) return false;
  // Key names are written without escapes, so a line feed in one would split its line. Value names
  // go through quote and need no such check.
  for (char c : key)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  if (value.text.size() > REGISTRY_DATA_MAX || value.bytes.size() > REGISTRY_DATA_MAX) return false;
  keys[key][name] = value;
  return true;
}

std::string registryFile(RegistryHive hive) {
  // The file name is joined on without a separator, so both folder texts have to end in '/'.
  return hive == RegistryHive::CurrentUser ? userConfigFolder() + "settings.reg" : currentFolder() + REGISTRY_MACHINE_FILE;
}

bool loadRegistryFile(const std::string& path, RegistryStore* store, std::vector<std::string>* problems) {
  store->clear();
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::string text;
  // One byte more than the limit is asked for, so that a file of exactly REGISTRY_FILE_MAX bytes
  // is told apart from a larger one without asking for its size.
  text.resize(REGISTRY_FILE_MAX + 1);
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(file.gcount()));
  if (text.size() > REGISTRY_FILE_MAX) {
    if (problems) problems->push_back("larger than " + std::to_string(REGISTRY_FILE_MAX) + " bytes: not read");
    return true;
  }
  store->parse(text, problems);
  return true;
}

bool saveRegistryFile(const std::string& path, const RegistryStore& store, std::string* problem) {
  auto failed = [&](const std::string& why, int error) {
    if (problem) *problem = error ? why + ": " + std::strerror(error) : why;
    return false;
  };
  size_t slash = path.rfind('/');
  if (slash != std::string::npos && !makeFolders(path.substr(0, slash + 1)))
    return failed("the folder " + path.substr(0, slash + 1) + " cannot be made", 0);
  // A temporary name of this writer's own in the same folder: two writers
  // never share one, and the rename stays within one file system.
  std::string temporary = path + ".XXXXXX";
  // mkstemp puts the real name into temporary in place; the rename and the unlink below depend on
  // that.
  int descriptor = ::mkstemp(temporary.data());
  if (descriptor < 0) return failed("no temporary file beside it", errno);
  // Readable by others as before (mkstemp makes it private to the owner).
  ::fchmod(descriptor, 0644);
  std::string text = store.format();
  size_t written = 0;
  int error = 0;
  // write may take only part of the text or be interrupted by a signal, so the loop goes on from
  // what was written. A result of 0 counts as an I/O error, or the loop might never end.
  while (written < text.size()) {
    ssize_t n = ::write(descriptor, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    written += static_cast<size_t>(n);
  }
  // The sync has to come before the rename; otherwise a crash could leave the final name on a file
  // whose data never reached the disk.
  if (!error && ::fsync(descriptor) != 0) error = errno;
  if (::close(descriptor) != 0 && !error) error = errno;
  if (!error && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
  // The step is chosen while error still tells a failed write from a failed rename, and errno is
  // saved before unlink can overwrite it.
  const char* step = error ? "not written" : "not renamed";
  if (!error) error = errno;
  ::unlink(temporary.c_str());
  return failed(step, error);
}

}  // namespace host
