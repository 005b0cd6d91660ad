/*
 * Turns a port name into a configured terminal line: the name is looked up in the settings, the
 * path is opened and claimed, SerialSetRaw applies the parsed options, and the descriptor is then
 * read, written and polled without blocking. Only the settings override is shared between calls,
 * under settingsLock; everything else works on the descriptor or struct passed in. SerialWait
 * polls the line together with an eventfd, so another thread can cut a wait short through
 * SerialWakeRaise.
 */
#include "host/serial/serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host/system/system.h"
#include "platform/runtime/print.h"

namespace host {
namespace {

// Guards the two variables below, so a reader never copies settings that are half replaced.
std::mutex settingsLock;
bool configured = false;
SerialSettings configuredSettings{};

struct Speed {
  int baud;
  speed_t code;
};
constexpr Speed kSpeeds[] = {{300, B300},       {1200, B1200},     {2400, B2400},     {4800, B4800},
                             {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
                             {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600}};

// Matches exactly: a rate missing from the table, such as 14400, is refused rather than rounded,
// and code is written only on success.
bool speedCode(int baud, speed_t* code) {
  for (const Speed& speed : kSpeeds)
    if (speed.baud == baud) {
      *code = speed.code;
      return true;
    }
  return false;
}

}  // namespace

SerialSettings SerialCurrentSettings() {
  {
    std::lock_guard<std::mutex> hold(settingsLock);
    if (configured) return configuredSettings;
  }
  // Zeroed, so a port without a usable variable keeps an empty path and counts as unmapped.
  SerialSettings settings{};
  for (int port = 0; port < kSerialPorts; ++port) {
    char name[24];
    std::snprintf(name, sizeof name, "GELVARO_COM%d", port + 1);
    const char* path = environment(name);
    // A path too long for its slot is skipped whole, not cut: 255 characters plus the terminator
    // just fit.
    if (path && std::strlen(path) < kSerialPathBytes) std::strcpy(settings.paths[port], path);
  }
  return settings;
}

void SerialConfigure(const SerialSettings* settings) {
  std::lock_guard<std::mutex> hold(settingsLock);
  configured = settings != nullptr;
  if (settings) configuredSettings = *settings;
}

const char* SerialPortPath(const SerialSettings& settings, const char* portName) {
  // The order keeps the reads inside the string: index 3 is read only after three letters matched,
  // index 4 only after a digit. "COM" fails at its terminator, "COM12" at index 4.
  if (!portName || strncasecmp(portName, "COM", 3) != 0 || portName[3] < '1' || portName[3] > '0' + kSerialPorts ||
      portName[4] != '\0')
    return nullptr;
  // "COM1" is row 0. The result points into settings, so it lasts only as long as the caller's
  // object.
  const char* path = settings.paths[portName[3] - '1'];
  return path[0] ? path : nullptr;
}

// Options apply left to right and later ones win: "+RTS,-RTS" ends with RTS held on and no
// handshake. On failure the options before the bad one stay set in the struct.
bool SerialParseOptions(const char* text, SerialOptions* options) {
  *options = SerialOptions{};
  if (!text) return true;
  while (*text) {
    const char* end = std::strchr(text, ',');
    size_t length = end ? static_cast<size_t>(end - text) : std::strlen(text);
    char option[16] = {};
    // At most 15 characters fit, which leaves the zeroed last byte as terminator for the
    // comparisons below.
    if (length >= sizeof option) {
      PRINT_print(PRINT_CONNECTION, "SerialParseOptions - option \"%.*s\" is too long\n", static_cast<int>(length),
                  text);
      return false;
    }
    std::memcpy(option, text, length);
    speed_t code;
    if (std::strcmp(option, "+RTS") == 0) {
      options->rtsHandshake = true;
      options->rtsAsserted = false;
    } else if (std::strcmp(option, "-RTS") == 0) {
      options->rtsHandshake = false;
      options->rtsAsserted = true;
    } else if (std::strcmp(option, "+CTS") == 0) {
      options->ctsOutputFlow = true;
    } else if (std::strcmp(option, "-CTS") == 0) {
      options->ctsOutputFlow = false;
    } else if (option[0] >= '0' && option[0] <= '9' && std::strspn(option, "0123456789") == length &&
               speedCode(std::atoi(option), &code)) {
      options->baud = std::atoi(option);
    } else if (length != 0) {
      PRINT_print(PRINT_CONNECTION, "SerialParseOptions - unknown option \"%s\"\n", option);
      return false;
    }
    // Steps over the comma only if there was one; after the last option text stands on the
    // terminator and the loop ends.
    text += length + (end ? 1 : 0);
  }
  return true;
}

int SerialOpen(const char* path) {
  // O_NONBLOCK also keeps the open itself from waiting for a carrier signal.
  int descriptor = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    PRINT_print(PRINT_CONNECTION, "SerialOpen - \"%s\": %s\n", path, std::strerror(errno));
    return -1;
  }
  if (!isatty(descriptor) || ::ioctl(descriptor, TIOCEXCL) != 0) {
    PRINT_print(PRINT_CONNECTION, "SerialOpen - \"%s\" is not a claimable terminal line\n", path);
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

void SerialClose(int descriptor) {
  // Lets the -1 of a failed SerialOpen be passed in without harm.
  if (descriptor < 0) return;
  ::ioctl(descriptor, TIOCNXCL);
  ::close(descriptor);
}

bool SerialSetRaw(int descriptor, const SerialOptions* options) {
  int flags = ::fcntl(descriptor, F_GETFL);
  if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0) {
    PRINT_print(PRINT_CONNECTION, "SerialSetRaw - descriptor %d: %s\n", descriptor, std::strerror(errno));
    return false;
  }
  termios settings{};
  if (::tcgetattr(descriptor, &settings) != 0) {
    PRINT_print(PRINT_CONNECTION, "SerialSetRaw - tcgetattr: %s\n", std::strerror(errno));
    return false;
  }
  ::cfmakeraw(&settings);
  // cfmakeraw leaves stop bits and hardware flow control as the previous user set them, so they
  // are cleared here.
  settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | CSIZE | CRTSCTS);
  settings.c_cflag |= CS8 | CREAD | CLOCAL;
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // With both at 0 a read returns at once with whatever has arrived, even nothing.
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  if (options) {
    // Linux has one flag for both directions of hardware flow control.
    if (options->rtsHandshake || options->ctsOutputFlow) settings.c_cflag |= CRTSCTS;
    speed_t code;
    // A refused speed returns before tcsetattr, so the line keeps its earlier terminal settings.
    if (options->baud && (!speedCode(options->baud, &code) || ::cfsetspeed(&settings, code) != 0)) {
      PRINT_print(PRINT_CONNECTION, "SerialSetRaw - speed %d refused\n", options->baud);
      return false;
    }
  }
  if (::tcsetattr(descriptor, TCSANOW, &settings) != 0) {
    PRINT_print(PRINT_CONNECTION, "SerialSetRaw - tcsetattr: %s\n", std::strerror(errno));
    return false;
  }
  if (options && options->rtsAsserted) {
    // A pseudo-terminal has no modem lines: a refusal there changes nothing.
    int bits = TIOCM_RTS;
    ::ioctl(descriptor, TIOCMBIS, &bits);
  }
  return true;
}

void SerialPurge(int descriptor, bool output) { ::tcflush(descriptor, output ? TCIOFLUSH : TCIFLUSH); }

int SerialRead(int descriptor, void* data, int size) {
  ssize_t got = ::read(descriptor, data, static_cast<size_t>(size));
  if (got >= 0) return got == 0 && size > 0 ? 0 : static_cast<int>(got);
  // No data yet and an interrupted call both count as nothing read; the caller simply tries again.
  return errno == EAGAIN || errno == EINTR ? 0 : -1;
}

// The count may be less than size; sending the rest is up to the caller.
int SerialWrite(int descriptor, const void* data, int size) {
  ssize_t put = ::write(descriptor, data, static_cast<size_t>(size));
  if (put >= 0) return static_cast<int>(put);
  return errno == EAGAIN || errno == EINTR ? 0 : -1;
}

int SerialWakeCreate() {
  int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake < 0) PRINT_print(PRINT_CONNECTION, "SerialWakeCreate - eventfd: %s\n", std::strerror(errno));
  return wake;
}

void SerialWakeRaise(int wake) {
  uint64_t one = 1;
  // EAGAIN means the counter is full, so a wake-up is already pending and nothing is lost.
  if (wake >= 0 && ::write(wake, &one, sizeof one) < 0 && errno != EAGAIN)
    PRINT_print(PRINT_CONNECTION, "SerialWakeRaise - %s\n", std::strerror(errno));
}

void SerialWakeClose(int wake) {
  if (wake >= 0) ::close(wake);
}

int SerialWait(int descriptor, int wake, bool writable, int timeoutMs) {
  pollfd waits[2] = {{descriptor, static_cast<short>(POLLIN | (writable ? POLLOUT : 0)), 0}, {wake, POLLIN, 0}};
  // A failed poll, for example one interrupted by a signal, looks like a time-out to the caller.
  if (::poll(waits, 2, timeoutMs) <= 0) return 0;
  int result = ((waits[0].revents & POLLIN) ? 1 : 0) | ((waits[0].revents & POLLOUT) ? 2 : 0) |
               ((waits[0].revents & (POLLHUP | POLLERR)) ? 4 : 0);
  if (waits[1].revents & POLLIN) {
    uint64_t count = 0;
    // One read takes the whole counter back to 0, so three raises before a wait give a single
    // wake-up. Data and a wake-up together return 1 | 8 = 9.
    if (::read(wake, &count, sizeof count) == sizeof count) result |= 8;
  }
  return result;
}

}  // namespace host
