#pragma once
// Data modules for the loader's tests, written by modgen's writer from a text
// description into game-heap memory (below 4 GB, as loaded modules are), with
// the places of their sections, a recorder of the module objects and
// run-time allocations the loader makes, and patches of header fields for
// hostile variants.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "modgen/module_text.h"
#include "modgen/module_writer.h"
#include "qxgl/core/runtime_types.h"
#include "qxgl/library_ledger.h"
#include "qxgl/loader/dynamic_loader.h"

struct ModuleImageBytes {
  std::vector<uint8_t> bytes;
  modgen::Written written;

  uint8_t* data() { return bytes.data(); }
  uint32_t size() const { return static_cast<uint32_t>(bytes.size()); }
  const modgen::Placement& section(const std::string& name) const {
    for (const modgen::Placement& place : written.sections) {
      if (place.name == name) return place;
    }
    ADD_FAILURE() << "no section " << name;
    return written.sections.front();
  }
  size_t sectionIndex(const std::string& name) const { return static_cast<size_t>(&section(name) - &written.sections[0]); }
  uint8_t* at(const std::string& name, uint32_t offset = 0) { return bytes.data() + section(name).offset + offset; }
  uint32_t address(const std::string& name, uint32_t offset = 0) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(at(name, offset)));
  }
  uint32_t word(const std::string& name, uint32_t offset) {
    uint32_t value;
    std::memcpy(&value, at(name, offset), 4);
    return value;
  }
  // Field at byte offset field (0 name, 4 type, 16 offset, 20 size, 24 link, 28 info) of section index's header.
  void patchSection(size_t index, uint32_t field, uint32_t value) {
    uint32_t shoff;
    std::memcpy(&shoff, bytes.data() + 32, 4);
    std::memcpy(bytes.data() + shoff + index * 40 + field, &value, 4);
  }
  void patch32(uint32_t offset, uint32_t value) { std::memcpy(bytes.data() + offset, &value, 4); }
  void patch16(uint32_t offset, uint16_t value) { std::memcpy(bytes.data() + offset, &value, 2); }
};

inline ModuleImageBytes BuildModule(const std::string& description) {
  ModuleImageBytes image;
  modgen::Module module;
  std::string error;
  EXPECT_TRUE(modgen::parseModuleText(description, "test", &module, &error)) << error;
  EXPECT_TRUE(modgen::writeModule(module, &image.written, &error)) << error;
  image.bytes = image.written.bytes;
  return image;
}

inline ModuleImageBytes BuildModule(const modgen::Module& module) {
  ModuleImageBytes image;
  std::string error;
  EXPECT_TRUE(modgen::writeModule(module, &image.written, &error)) << error;
  image.bytes = image.written.bytes;
  return image;
}

// What the loader's constructors and release functions were called with, in order.
struct TypeRecorder {
  std::vector<std::string> events;
  std::vector<std::pair<void*, std::string>> names;  // objects by address

  static TypeRecorder*& Current() {
    static TypeRecorder* current = nullptr;
    return current;
  }
  std::string NameOf(void* object) const {
    for (const auto& [address, name] : names) {
      if (address == object) return name;
    }
    return "?";
  }
  static void Construct(void* object, DynamicLoader*, const char* name) {
    Current()->names.emplace_back(object, name);
    Current()->events.push_back(std::string("construct ") + name);
  }
  static void Release(void* object) { Current()->events.push_back("release " + Current()->NameOf(object)); }
  // Makes a 16-byte object holding the parameter text's length; ok unless the text starts with "skip".
  static void* Allocate(const char* parameters, DynamicLoader*, uintptr_t* extra, bool* ok, const char* name) {
    auto* object = new uint32_t[4]{static_cast<uint32_t>(std::strlen(parameters)), 0, 0, 0};
    *extra = 0x5EED;
    *ok = std::strncmp(parameters, "skip", 4) != 0;
    Current()->names.emplace_back(object, name);
    Current()->events.push_back(std::string("allocate ") + name);
    if (!*ok) Current()->unkept.push_back(object);
    return object;
  }
  static void Free(void* object, uintptr_t extra) {
    Current()->events.push_back("free " + Current()->NameOf(object) + " extra " + std::to_string(extra));
    delete[] static_cast<uint32_t*>(object);
  }
  std::vector<uint32_t*> unkept;

  TypeRecorder() {
    Current() = this;
    for (const char* type : {"RenderMethod", "Model", "QXGL::TAR"})
      QXGL::RegisterRuntimeType(QXGL::ModuleObjectTypeTable(), type, Construct, Release);
    QXGL::RegisterRuntimeType(QXGL::RuntimeAllocTypeTable(), "QXGL::GeoPrimState", Allocate, Free);
  }
  ~TypeRecorder() {
    QXGL::DestroyRuntimeTypes(QXGL::ModuleObjectTypeTable());
    QXGL::DestroyRuntimeTypes(QXGL::RuntimeAllocTypeTable());
    QXGL::GlobalSymbolPool().Destroy();
    for (uint32_t* object : unkept) delete[] object;
    Current() = nullptr;
  }
};
