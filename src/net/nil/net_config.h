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

// Checks a received handshake and gives the one the connecting side sends.
class NILHandshakeCheck {
 public:
  virtual bool Check(const void* data, int32_t length, const void** replyData, int32_t* replyLength) = 0;
  virtual const void* Data() = 0;
  virtual int32_t Length() = 0;

 protected:
  ~NILHandshakeCheck() = default;
};

// Receives a connection's events: -1 connected, 0 a data record (answer
// non-zero to have it offered again next tick), -2 closed, -3 closed during
// the handshake (data: the last record's payload), -4 connecting failed.
class NILConnectionOwner {
 public:
  virtual int32_t ConnectionEvent(int32_t code, const void* data, int32_t length) = 0;

 protected:
  ~NILConnectionOwner() = default;
};

// A connection to one other machine; destroyed with the configuration.
class NILConnection {
 public:
  virtual ~NILConnection() = default;
  // Starts connecting to "host:port"; false for a text of 64 characters or more.
  virtual bool Connect(const char* host, int32_t port) = 0;
  virtual void Disconnect() = 0;
  // One data record of 1 to MaxPayload() bytes; false when not connected.
  virtual bool SendData(const void* data, int32_t length) = 0;
  virtual int32_t MaxPayload() = 0;

  NILConnectionOwner* owner = nullptr;
};

class NILListener;
// Told of each accepted connection once its handshake completes; the answer
// is the handshake's result.
class NILListenerOwner {
 public:
  virtual bool NewConnection(NILConnection* connection) = 0;

 protected:
  ~NILListenerOwner() = default;
};

// Waits for incoming links on one port, on any address or on a list of them.
class NILListener {
 public:
  virtual ~NILListener() = default;
  virtual bool Listen(int32_t port) = 0;
  virtual void StopListening() = 0;

  NILListenerOwner* owner = nullptr;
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
  // A listener on every address (no addresses) or on the listed local
  // addresses (host order); null when there is no room.
  virtual NILListener* CreateListener(const uint32_t* addresses, int32_t count) = 0;
  // A new idle connection, listed in the table; null when there is no room.
  virtual NILConnection* CreateConnection() = 0;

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
  NILListener* CreateListener(const uint32_t* addresses, int32_t count) override;
  NILConnection* CreateConnection() override;

 private:
  char localText[16] = {};
  uint32_t localAddress = 0;
};
