// The network data cache: its CRC against a bit-at-a-time model, ids, the
// mapping's growth, stores, bundles built and stored, and hostile bundles.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "file_fixture.h"
#include "host/files/file_path.h"
#include "net/play/data_cache.h"

namespace {

// Polynomial division one bit at a time: register preset to all ones, MSB first, complemented at the end.
uint32_t modelRegister(uint32_t reg, const uint8_t* data, size_t length) {
  // Bits enter from bit 7 down to bit 0. A table-driven CRC that takes whole bytes high bit first
  // must give the same register.
  for (size_t i = 0; i < length; ++i)
    for (int bit = 7; bit >= 0; --bit) {
      const uint32_t in = (data[i] >> bit) & 1u;
      // The bit about to leave is read before the shift, since the shift loses it. The polynomial
      // is applied when that bit and the data bit differ, so 1 against 0 divides and 1 against 1
      // only shifts.
      const uint32_t top = reg >> 31;
      reg <<= 1;
      if (top ^ in) reg ^= 0x04C11DB7u;
    }
  return reg;
}

// The complement happens here and not in modelRegister, so solveTail can work on the raw register.
uint32_t modelCrc(const std::vector<uint8_t>& data) { return ~modelRegister(0xFFFFFFFFu, data.data(), data.size()); }

// Sets the last four bytes of data so that its CRC becomes target (GF(2)
// elimination over the register's 32 bits: the tail's effect is linear).
void solveTail(std::vector<uint8_t>* data, uint32_t target) {
  // Fatal assertions need a function returning void, so the result goes back through data. A
  // failure leaves only this function and the caller runs on, which is why callers check the CRC
  // or the id afterwards.
  ASSERT_GE(data->size(), 4u);
  const size_t head = data->size() - 4;
  const uint32_t before = modelRegister(0xFFFFFFFFu, data->data(), head);
  // f(y): the register after four zero bytes from register y; f(before ^ B) must be ~target.
  auto f = [](uint32_t y) {
    // With zero bytes as input the step has no constant part: f(a ^ b) equals f(a) ^ f(b), and
    // f(0) is 0. The elimination below rests on this.
    const uint8_t zeros[4] = {};
    return modelRegister(y, zeros, 4);
  };
  uint32_t rows[32];
  // By linearity, the images of the 32 single bits describe f completely.
  for (int i = 0; i < 32; ++i) rows[i] = f(1u << i);
  // Solve sum x_i rows[i] = ~target for x (the register to enter with).
  uint32_t basis[32] = {}, combo[32] = {};
  // Throughout this loop f(mix) equals value. Each XOR into value is matched by one into mix, so
  // combo[bit] ends up as the input that f turns into basis[bit].
  for (int i = 0; i < 32; ++i) {
    uint32_t value = rows[i], mix = 1u << i;
    for (int bit = 31; bit >= 0 && value; --bit) {
      if (!((value >> bit) & 1)) continue;
      // A stored vector has its highest set bit at its own index. Clearing bits from 31 downwards
      // therefore never brings back a higher bit already dealt with.
      if (!basis[bit]) {
        basis[bit] = value;
        combo[bit] = mix;
        break;
      }
      value ^= basis[bit];
      mix ^= combo[bit];
    }
  }
  // The target is a finished CRC, so its complement is the register wanted before the last step. A
  // target of 0 asks for 0xFFFFFFFF.
  uint32_t want = ~target, x = 0;
  for (int bit = 31; bit >= 0; --bit)
    if ((want >> bit) & 1) {
      // An empty slot would mean that no tail reaches the target. The step can be undone for this
      // polynomial, so all 32 slots are filled.
      ASSERT_NE(basis[bit], 0u);
      want ^= basis[bit];
      x ^= combo[bit];
    }
  // Feeding byte b XORs it into the register's top byte, so the tail is (before ^ x), big-endian.
  const uint32_t tail = before ^ x;
  // The first tail byte is the top one, with shift 24, and the last has shift 0, matching the
  // order in which the register takes bytes in.
  for (int i = 0; i < 4; ++i) (*data)[head + size_t(i)] = uint8_t(tail >> (24 - 8 * i));
}

TEST(NetDataCacheCrc, TheCheckValueAndRandomBuffersMatchTheBitModel) {
  const char* check = "123456789";
  // This fixed value does not come from the model, so a mistake shared by the model and the tested
  // function would still show.
  EXPECT_EQ(NETDATA_Crc(check, 9), 0xFC891918u);
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    // Lengths run from 0 to 2999, covering sizes that are not multiples of a word. The fixed seed
    // makes a failing round repeat.
    std::vector<uint8_t> data(random() % 3000);
    for (uint8_t& b : data) b = uint8_t(random());
    ASSERT_EQ(NETDATA_Crc(data.data(), data.size()), modelCrc(data)) << data.size();
  }
}

TEST(NetDataCacheCrc, TheIdIsLengthTimesCrcWithTheFactorForACrcOfZero) {
  std::vector<uint8_t> data(1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 13);
  // The product is meant to wrap at 32 bits. Both sides are compared unsigned because the id
  // itself is signed.
  EXPECT_EQ(uint32_t(NETDATA_Id(data.data(), 1000)), uint32_t(1000u * modelCrc(data)));
  solveTail(&data, 0);
  ASSERT_EQ(modelCrc(data), 0u);
  // With a CRC of 0 the plain product would be 0, the answer given for no data, so a fixed factor
  // takes the place of the CRC.
  EXPECT_EQ(uint32_t(NETDATA_Id(data.data(), 1000)), uint32_t(1000u * 19990930u));
  EXPECT_EQ(NETDATA_Id(data.data(), 0), 0);
  EXPECT_EQ(NETDATA_Id(nullptr, 5), 0);
}

class NetDataCacheTest : public FileSystemTest {
 protected:
  void SetUp() override {
    FileSystemTest::SetUp();
    // Each test starts without the cache object of the test before. TearDown closes the cache
    // before the base fixture goes, the reverse of the order here.
    NetDataCache::Shutdown();
  }
  void TearDown() override {
    NetDataCache::Shutdown();
    FileSystemTest::TearDown();
  }
  static std::vector<uint8_t> Bytes(size_t size, uint8_t seed) { return patternBytes(size, seed); }
  // Gives -1 when the path does not resolve, so that cannot pass for an empty folder, which gives
  // 0. The folder must exist, as the iterator throws otherwise.
  static int FilesIn(const char* kind) {
    std::string folder;
    if (!host::resolvePath((std::string("U:\\cache\\") + kind + "\\").c_str(), &folder)) return -1;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) count += entry.is_regular_file();
    return count;
  }
  // A file that cannot be opened reads as an empty vector, so comparing it with non-empty data
  // fails instead of stopping the test.
  static std::vector<uint8_t> Load(const char* name) {
    std::string path;
    EXPECT_TRUE(host::resolvePath(name, &path));
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(NetDataCacheTest, StoringTheSameDataTwiceGivesOneIdAndOneFile) {
  NetDataCache* cache = NetDataCache::Get();
  ASSERT_NE(cache, nullptr);
  const std::vector<uint8_t> data = Bytes(500, 3);
  const int32_t id = cache->StoreFile(data.data(), 500, NETDATA_KIND_PLAYER);
  EXPECT_EQ(id, NETDATA_Id(data.data(), 500));
  EXPECT_EQ(cache->StoreFile(data.data(), 500, NETDATA_KIND_PLAYER), id);
  EXPECT_EQ(FilesIn("players"), 1);
  const char* name = CustomDataList::Find(id, NETDATA_KIND_PLAYER);
  ASSERT_NE(name, nullptr);
  const std::string text = name;
  EXPECT_EQ(text.rfind("U:\\cache\\players\\F", 0), 0u) << text;
  // The name is the prefix up to F, seven more characters and a four-character extension. Only its
  // shape is checked, not the seven characters.
  EXPECT_EQ(text.size(), std::string("U:\\cache\\players\\F").size() + 7 + 4);
  EXPECT_EQ(text.substr(text.size() - 4), ".ZYV");
  EXPECT_EQ(Load(name), data);
  EXPECT_EQ(CustomDataList::Find(id, NETDATA_KIND_TEAM), nullptr) << "the kind is part of the key";
  // The pointer is good here; the zero length alone makes the answer 0, which stands for no id.
  EXPECT_EQ(cache->StoreFile(data.data(), 0, NETDATA_KIND_PLAYER), 0);
}

TEST_F(NetDataCacheTest, OtherContentsWithATakenIdAnswerThatIdAndWriteNothing) {
  NetDataCache* cache = NetDataCache::Get();
  std::vector<uint8_t> first = Bytes(64, 1), second = Bytes(64, 9);
  // Both buffers are 64 bytes long, so giving them the same CRC gives them the same id although
  // their contents differ.
  solveTail(&second, modelCrc(first));
  ASSERT_NE(first, second);
  const int32_t id = cache->StoreFile(first.data(), 64, NETDATA_KIND_TEAM);
  // The second store also uses another kind. The id is still found taken, so ids are unique across
  // kinds even though Find needs the right kind.
  EXPECT_EQ(cache->StoreFile(second.data(), 64, NETDATA_KIND_OTHER), id);
  EXPECT_EQ(FilesIn("teams"), 1);
  EXPECT_EQ(FilesIn("extras"), 0);
  EXPECT_EQ(cache->Count(), 1);
}

TEST_F(NetDataCacheTest, TheMappingGrowsByTwentyWhenItFillsAndRefusesZeroAndTakenIds) {
  NetDataCache* cache = NetDataCache::Get();
  EXPECT_EQ(cache->Capacity(), 20);
  for (int32_t id = 1; id <= 19; ++id) ASSERT_EQ(cache->AddEntry(id, id % 3, "x"), id);
  EXPECT_EQ(cache->Capacity(), 20);
  // The twentieth entry fills the 20 slots and the growth to 40 follows at once, not at the
  // twenty-first. A full mapping is never seen between calls.
  EXPECT_EQ(cache->AddEntry(20, 0, "twenty"), 20);
  EXPECT_EQ(cache->Capacity(), 40);
  EXPECT_EQ(cache->Count(), 20);
  EXPECT_STREQ(cache->Find(20, 0), "twenty");
  EXPECT_STREQ(cache->Find(7, 1), "x") << "entries survive the growth";
  EXPECT_EQ(cache->AddEntry(0, 0, "zero"), 0);
  // Id 7 went in with kind 7 % 3 = 1 and is offered here with kind 2. The 0 means refused, and the
  // count stays at 20.
  EXPECT_EQ(cache->AddEntry(7, 2, "again"), 0) << "an id already present, of any kind";
  EXPECT_EQ(cache->Count(), 20);
}

TEST_F(NetDataCacheTest, AnEmptyRequestListGivesAnAllZeroHead) {
  CreatedDataRequestList list{};
  std::vector<uint8_t> bundle;
  // The head is 21 32-bit integers: the player file count, then an id and a size for each of ten
  // teams, so 4 + 10 * 8 = 84 bytes.
  EXPECT_EQ(NetSetup_BuildCreatedDataBundle(&list, &bundle), 84);
  EXPECT_EQ(bundle, std::vector<uint8_t>(84, 0));
}

TEST_F(NetDataCacheTest, ABundleStoredIntoAnEmptyCacheGivesTheOriginalFiles) {
  NetDataCache* cache = NetDataCache::Get();
  const std::vector<uint8_t> team0 = Bytes(300, 1), team1 = Bytes(70, 2), player0 = Bytes(1000, 3), player1 = Bytes(5, 4);
  CreatedDataRequestList list{};
  list.teamIds[2] = cache->StoreFile(team0.data(), 300, NETDATA_KIND_TEAM);
  list.teamIds[7] = cache->StoreFile(team1.data(), 70, NETDATA_KIND_TEAM);
  list.teamIds[4] = 12345;  // not in the cache: {0, 0}
  list.n = 3;
  list.playerIds[0] = cache->StoreFile(player0.data(), 1000, NETDATA_KIND_PLAYER);
  list.playerIds[1] = 999;  // left out, not counted
  list.playerIds[2] = cache->StoreFile(player1.data(), 5, NETDATA_KIND_PLAYER);
  std::vector<uint8_t> bundle;
  // Team files follow the head with no header of their own, their sizes being in it. Each player
  // file brings 8 bytes of id and size, hence the 16 for two files.
  ASSERT_EQ(NetSetup_BuildCreatedDataBundle(&list, &bundle), 84 + 300 + 70 + 16 + 1000 + 5);
  int32_t head[21];
  std::memcpy(head, bundle.data(), sizeof(head));
  EXPECT_EQ(head[0], 2);
  // Team t has its id at head[1 + 2t] and its size at head[2 + 2t], so team 2 is at 5 and 6.
  EXPECT_EQ(head[1 + 2 * 2], list.teamIds[2]);
  EXPECT_EQ(head[2 + 2 * 2], 300);
  EXPECT_EQ(head[1 + 2 * 4], 0);
  EXPECT_EQ(head[2 + 2 * 4], 0);

  // The receiving machine: another user folder, an empty cache.
  NetDataCache::Shutdown();
  // With the folder gone, files found later can only have come from the bundle. The variable must
  // be set, since a path cannot be built from a null pointer.
  std::filesystem::remove_all(std::filesystem::path(std::getenv("XDG_DATA_HOME")));
  ASSERT_TRUE(NetSetup_StoreCreatedDataBundle(bundle.data(), bundle.size()));
  cache = NetDataCache::Get();
  EXPECT_EQ(cache->Count(), 4);
  const struct {
    int32_t id, kind;
    const std::vector<uint8_t>* bytes;
  } files[] = {{list.teamIds[2], 1, &team0}, {list.teamIds[7], 1, &team1}, {list.playerIds[0], 0, &player0},
               {list.playerIds[2], 0, &player1}};
  for (const auto& f : files) {
    const char* name = CustomDataList::Find(f.id, f.kind);
    ASSERT_NE(name, nullptr) << f.id;
    EXPECT_EQ(Load(name), *f.bytes) << name;
  }
}

TEST_F(NetDataCacheTest, AMalformedBundleIsRefusedWholeAndStoresNothing) {
  std::vector<uint8_t> good(84, 0);
  const int32_t player[2] = {77, 3};
  // Writes the low byte of the count, which makes it 1 on a little-endian machine. The whole
  // bundle is 84 + 8 + 3 = 95 bytes.
  good[0] = 1;
  good.insert(good.end(), reinterpret_cast<const uint8_t*>(player), reinterpret_cast<const uint8_t*>(player) + 8);
  good.insert(good.end(), {1, 2, 3});
  // The unchanged bundle must be accepted first, so that each refusal below is due to the one
  // thing altered. It also sets the count of 1 that must hold.
  ASSERT_TRUE(NetSetup_StoreCreatedDataBundle(good.data(), good.size()));
  ASSERT_EQ(NetDataCache::Get()->Count(), 1);
  auto withInt = [&](size_t at, int32_t value) {
    std::vector<uint8_t> bytes = good;
    std::memcpy(bytes.data() + at, &value, 4);
    return bytes;
  };
  const std::vector<std::vector<uint8_t>> bad = {
      withInt(0, 21),                                    // more than 20 player files
      withInt(0, -1),                                    // a negative count
      withInt(84 + 4, 4),                                // a size past the end
      withInt(84 + 4, -2),                               // a negative size
      withInt(4, 5),                                     // a team file with no bytes left for its size
      std::vector<uint8_t>(good.begin(), good.begin() + 83),  // a cut head
      std::vector<uint8_t>(good.begin(), good.end() - 1),     // a cut file
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    std::vector<uint8_t> b = bad[i];
    // The index ties this patch to the fifth row, so reordering the rows means changing it. Byte 8
    // is the size of team 0, after the count and the id.
    if (i == 4) std::memcpy(b.data() + 8, "\x10\x00\x00\x00", 4);  // team entry 0 {5, 16}, 16 > 11 bytes left
    EXPECT_FALSE(NetSetup_StoreCreatedDataBundle(b.data(), b.size())) << i;
    EXPECT_EQ(NetDataCache::Get()->Count(), 1) << i;
    EXPECT_EQ(FilesIn("players"), 1) << i;
  }
}

TEST_F(NetDataCacheTest, MissingDataListsOnlyTheTeamIdsTheCacheLacks) {
  NetDataCache* cache = NetDataCache::Get();
  const std::vector<uint8_t> have = Bytes(40, 5);
  const int32_t known = cache->StoreFile(have.data(), 40, NETDATA_KIND_TEAM);
  const int32_t ids[10] = {11, 12, 13, known, 15, 16, 17, 18, 0, 20};
  CreatedDataRequestList list{};
  list.n = 4;
  list.playerIds[0] = 9;
  EXPECT_TRUE(NetSetup_MissingCreatedData(ids, &list, true));
  // With true, only slots 2, 4 and 7 come through. Ids 11, 12, 16, 17 and 20 are lacking too but
  // are given as 0, while slot 3 is 0 because the cache has it.
  const int32_t teamMode[10] = {0, 0, 13, 0, 15, 0, 0, 18, 0, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(list.teamIds[i], teamMode[i]) << i;
  EXPECT_TRUE(NetSetup_MissingCreatedData(ids, &list, false));
  const int32_t all[10] = {11, 12, 13, 0, 15, 16, 17, 18, 0, 20};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(list.teamIds[i], all[i]) << i;
  // The call rewrites the team ids only; the player part filled in beforehand stays as it was.
  EXPECT_EQ(list.n, 4);
  EXPECT_EQ(list.playerIds[0], 9);
  const int32_t onlyKnown[10] = {0, 0, 0, known};
  EXPECT_FALSE(NetSetup_MissingCreatedData(onlyKnown, &list, true));
  EXPECT_FALSE(NetSetup_MissingCreatedData(nullptr, &list, true));
  EXPECT_EQ(list.teamIds[3], 0);
}

TEST_F(NetDataCacheTest, DeleteFileAnswersOneThenMinusOne) {
  file("highlight.hlt", Bytes(10, 1));
  EXPECT_EQ(NetSetup_DeleteFile("highlight.hlt"), 1);
  // The second call finds no file, so -1 covers an absent file as well as a null name.
  EXPECT_EQ(NetSetup_DeleteFile("highlight.hlt"), -1);
  EXPECT_EQ(NetSetup_DeleteFile(nullptr), -1);
}

}  // namespace
