#pragma once
// Reads one ".fng" package image into an FEPackage with its objects,
// scripts, responses and targets, fetching the libraries it instances from.

#include <cstddef>

#include <cstdint>

class FEObject;
class FEPackage;
class FEngine;
class FEngCallbackInterface;

class FEPackageReader {
 public:
  // The new package, or null (with a debug print) when the image is refused;
  // the image is only read. Libraries fetched during a failed read stay in
  // the engine's library list.
  static FEPackage* Load(const void* image, size_t size, FEngCallbackInterface* host, FEngine* engine,
                         bool keepObjectNames, bool keepScriptNames, bool asLibrary);
  // The object of a kind (an unknown kind gives a plain object; kind 0 none)
  // with a zeroed property block of blockSize bytes.
  static FEObject* CreateObject(uint32_t kind, uint32_t blockSize);
};
