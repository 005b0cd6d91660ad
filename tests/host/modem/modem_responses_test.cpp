/*
 * Covers three steps of reading a modem: cutting the byte stream into lines, naming a line's
 * response, and spotting a lost carrier within call data. The reader and the carrier watch keep
 * state between calls, so the bytes are fed in pieces that split lines at awkward places.
 */
#include "host/modem/modem_responses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

TEST(ModemResponses, LinesAreClassifiedByTheirStart) {
  struct Case {
    const char* line;
    ModemResponse kind;
  };
  // Letter case is ignored, and what follows the matched start, such as the speed after CONNECT,
  // doesn't matter. An echoed command or an empty line is kOther.
  const Case cases[] = {
      {"OK", ModemResponse::kOk},
      {"ok", ModemResponse::kOk},
      {"ERROR", ModemResponse::kError},
      {"RING", ModemResponse::kRing},
      {"CONNECT 57600", ModemResponse::kConnect},
      {"NO CARRIER", ModemResponse::kNoCarrier},
      {"BUSY", ModemResponse::kBusy},
      {"NO ANSWER", ModemResponse::kNoAnswer},
      {"NO DIALTONE", ModemResponse::kNoDialtone},
      {"ATE0", ModemResponse::kOther},
      {"", ModemResponse::kOther},
  };
  for (const Case& test : cases) EXPECT_EQ(ClassifyModemResponse(test.line), test.kind) << test.line;
}

// Blank lines yield nothing, the carriage return is dropped, and "after" stays unreported because
// no line feed ends it.
TEST(ModemResponses, ReaderSplitsAtLineFeedsInAnyPieces) {
  const std::string bytes = "\r\nOK\r\n\r\nRING\r\n" + std::string(300, 'x') + "\nCONNECT 57600\r\nafter";
  for (size_t piece : {1u, 3u, 500u}) {
    ModemResponseReader reader;
    std::vector<std::string> lines;
    for (size_t at = 0; at < bytes.size();) {
      size_t left = std::min(piece, bytes.size() - at);
      bool ready = false;
      // Take may use fewer bytes than offered: a 500-byte piece holds several lines, so the caller
      // goes on from the returned count. A count of zero would loop forever, hence the assertion.
      int used = reader.Take(bytes.data() + at, static_cast<int>(left), &ready);
      ASSERT_GE(used, 1);
      if (ready) lines.push_back(reader.Line());
      at += static_cast<size_t>(used);
    }
    ASSERT_EQ(lines.size(), 4u) << piece;
    EXPECT_EQ(lines[0], "OK");
    EXPECT_EQ(lines[1], "RING");
    EXPECT_EQ(lines[2], std::string(ModemResponseReader::kLineBytes, 'x'));  // cut at its bound
    EXPECT_EQ(lines[3], "CONNECT 57600");
  }
}

TEST(ModemResponses, CarrierLossIsSeenOnlyAtALineStart) {
  struct Case {
    std::vector<std::string> pieces;
    int dataInLast;
    bool dropped;
  };
  // dataInLast is the number of bytes in the last piece that come before the carrier message. In
  // the first case that is 5 + 2 + 2 = 9. A message begun in an earlier piece gives 0, and without
  // a match the whole piece is data, as with the 13 bytes of "xNO CARRIER\r\n". The message counts
  // as soon as its last letter arrives, with no line end needed.
  const Case cases[] = {
      {{"frame\r\n\r\nNO CARRIER\r\n"}, 9, true},
      {{"NO CARRIER"}, 0, true},
      {{"frame\r\nNO CAR", "RIER\r\n"}, 0, true},
      {{"xNO CARRIER\r\n"}, 13, false},
      {{"\nNO CARRIE\nNO CARRIER"}, 11, true},
      {{"\nNO NO CARRIER"}, 14, false},
  };
  for (const Case& test : cases) {
    CarrierWatch watch;
    int data = 0;
    for (const std::string& piece : test.pieces) data = watch.Scan(piece.data(), static_cast<int>(piece.size()));
    EXPECT_EQ(data, test.dataInLast) << test.pieces.back();
    EXPECT_EQ(watch.Dropped(), test.dropped) << test.pieces.back();
  }
}

}  // namespace
}  // namespace host
