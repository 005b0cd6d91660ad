#pragma once
// The network configuration: the table of live connections, the time-out and
// the handshake check, and the life of the transport: it starts the transport,
// pumps it from an idle item and finds the local address.

#include <cstdint>

#include "net/nil/idle.h"
#include "net/nil/nil_alloc.h"

class NILConnection;
class NILListener;
class NILAddress;

// Installed by a program that checks handshakes; nothing installs one yet.
class NILHandshakeCheck {
 public:
  virtual bool Check(const void* data, int32_t length, const void** replyData, int32_t* replyLength) = 0;
  virtual const void* Data() = 0;
  virtual int32_t Length() = 0;

 protected:
  ~NILHandshakeCheck() = default;
};

// A connection as the table sees it: destroyed with the configuration.
class NILConnection {
 public:
  virtual ~NILConnection() = default;
};

class NILNetConfig {
 public:
  static constexpr int kConnections = 30;

  NILNetConfig();
  virtual ~NILNetConfig() = default;
  virtual uint32_t GetLocalAddress() const = 0;
  // Copies the dotted text and its terminator into text (16 bytes); answers
  // the position after the terminator in the stored text.
  virtual const char* GetLocalAddressText(char* text) const = 0;

  // The first free slot takes it; a full table is refused (assertion). The
  // slot's index, or kConnections when refused.
  int AddConnection(NILConnection* connection);
  // Clears the slot that holds it; its index, kConnections when absent.
  int RemoveConnection(NILConnection* connection);
  // Destroys every connection still listed.
  void DestroyConnections();

  NILConnection* connections[kConnections] = {};
  int32_t timeoutSeconds = 30;
  NILHandshakeCheck* handshakeCheck = nullptr;
};

class NILNetConfigSootwire : public NILNetConfig {
 public:
  NILNetConfigSootwire();
  ~NILNetConfigSootwire() override;

 private:
  // Runs the transport's idle pump on every idle run.
  struct PumpItem final : NILIdleItem {
    void Tick() override;
  } pump;
};

class NILNetConfigSootwirePC final : public NILNetConfigSootwire, public NILCounted<NILNetConfigSootwirePC> {
 public:
  static constexpr const char* kTag = "NILNetConfigSootwirePC";
  using NILCounted<NILNetConfigSootwirePC>::operator new;
  using NILCounted<NILNetConfigSootwirePC>::operator delete;

  // Starts the transport and finds the local address toward the probe text.
  explicit NILNetConfigSootwirePC(const char* routeProbe);
  // Waits 40 ms for last sends, stops the transport, destroys the connections.
  ~NILNetConfigSootwirePC() override;
  uint32_t GetLocalAddress() const override { return localAddress; }
  const char* GetLocalAddressText(char* text) const override;

 private:
  char localText[16] = {};
  uint32_t localAddress = 0;
};
