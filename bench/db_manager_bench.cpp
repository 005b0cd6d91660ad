// The database manager on the default data set: the open (the archive member
// read, the image loaded, the tables registered, the tuning defaults filled
// and the shipped tables cached) and the round trip of the 52 packed tables
// before and after a match, beside zlib (level 1) and LZ4 packing and
// unpacking the same table images. Each row reports MB/s of table bytes and
// the packed size ("packed"); every side checks that its bytes come back.
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cmn/db_/db_manager.h"
#include "default_database.h"
#include "cmn/db_/db_packer.h"
#include "cmn/db_/db_table.h"
#include "db_source.h"
#include "platform/files/bigfile.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/files/pack.h"
#include "platform/memory/memory.h"
#include "platform/settings/settings.h"
#include "tdb/status.h"
#include "tdb/table_image.h"

namespace {

using benchdb::Bytes;
using benchdb::database;
using benchdb::DefaultDatabase;

void BM_DefaultDatabaseOpen_Gelvaro(benchmark::State& state) {
  DefaultDatabase& db = database();
  dbManager* manager = dbManager::Get();
  for (auto _ : state) {
    if (!manager->Open()) state.SkipWithError("the default database did not open");
    state.PauseTiming();
    // Closed again without keeping the packed tables: every open starts alike.
    manager->PackAndClose();
    dbPacker_Reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(db.shippedBytes));
}
BENCHMARK(BM_DefaultDatabaseOpen_Gelvaro)->Unit(benchmark::kMillisecond);

void BM_TablesPackRoundTrip_Gelvaro(benchmark::State& state) {
  DefaultDatabase& db = database();
  dbManager* manager = dbManager::Get();
  if (!manager->IsOpen()) manager->Open();
  const Bytes before = db.PackedTables();
  for (auto _ : state) {
    if (!dbPacker::PackTables() || !dbPacker::UnpackTables()) state.SkipWithError("pack or unpack failed");
  }
  if (db.PackedTables() != before) state.SkipWithError("the tables did not come back equal");
  dbPacker::PackTables();
  state.counters["packed"] = double(dbPacker::BlockSize());
  dbPacker::UnpackTables();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(before.size()));
}
BENCHMARK(BM_TablesPackRoundTrip_Gelvaro)->Unit(benchmark::kMillisecond);

// The packers alone on the same bytes: pack, then unpack and compare. With
// packOnly the unpacking runs untimed (still compared every time).
template <typename Pack, typename Unpack>
void roundTrip(benchmark::State& state, Pack pack, Unpack unpack, bool packOnly = false) {
  DefaultDatabase& db = database();
  if (!dbManager::Get()->IsOpen()) dbManager::Get()->Open();
  const Bytes raw = db.PackedTables();
  Bytes packed, back(raw.size());
  for (auto _ : state) {
    packed = pack(raw);
    if (packOnly) state.PauseTiming();
    if (unpack(packed, back) != raw.size()) state.SkipWithError("unpack failed");
    if (packOnly) {
      if (back != raw) state.SkipWithError("the bytes did not come back equal");
      state.ResumeTiming();
    }
  }
  if (back != raw) state.SkipWithError("the bytes did not come back equal");
  state.counters["packed"] = double(packed.size());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(raw.size()));
}

Bytes packWithPack(const Bytes& raw) {
  Bytes out(PACK_bound(raw.size()));
  out.resize(size_t(PACK_pack(raw.data(), int32_t(raw.size()), out.data(), true)));
  return out;
}
size_t unpackWithPack(const Bytes& packed, Bytes& out) {
  return size_t(PACK_unpackto(packed.data(), packed.size(), out.data(), out.size()));
}
Bytes packWithZlib1(const Bytes& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  Bytes out(size);
  compress2(out.data(), &size, raw.data(), uLong(raw.size()), 1);
  out.resize(size);
  return out;
}
size_t unpackWithZlib(const Bytes& packed, Bytes& out) {
  uLongf size = uLongf(out.size());
  return uncompress(out.data(), &size, packed.data(), uLong(packed.size())) == Z_OK ? size_t(size) : 0;
}

// Packing alone, the cost of closing the database before a match.
void BM_TableBytesPackOnly_Pack(benchmark::State& state) { roundTrip(state, packWithPack, unpackWithPack, true); }
BENCHMARK(BM_TableBytesPackOnly_Pack)->Unit(benchmark::kMillisecond);

void BM_TableBytesPackOnly_Zlib1(benchmark::State& state) { roundTrip(state, packWithZlib1, unpackWithZlib, true); }
BENCHMARK(BM_TableBytesPackOnly_Zlib1)->Unit(benchmark::kMillisecond);

void BM_TableBytesRoundTrip_Pack(benchmark::State& state) { roundTrip(state, packWithPack, unpackWithPack); }
BENCHMARK(BM_TableBytesRoundTrip_Pack)->Unit(benchmark::kMillisecond);

void BM_TableBytesRoundTrip_Zlib1(benchmark::State& state) { roundTrip(state, packWithZlib1, unpackWithZlib); }
BENCHMARK(BM_TableBytesRoundTrip_Zlib1)->Unit(benchmark::kMillisecond);

void BM_TableBytesRoundTrip_LZ4(benchmark::State& state) {
  roundTrip(
      state,
      [](const Bytes& raw) {
        Bytes out(size_t(LZ4_compressBound(int(raw.size()))));
        out.resize(size_t(LZ4_compress_default(reinterpret_cast<const char*>(raw.data()),
                                               reinterpret_cast<char*>(out.data()), int(raw.size()), int(out.size()))));
        return out;
      },
      [](const Bytes& packed, Bytes& out) {
        const int size = LZ4_decompress_safe(reinterpret_cast<const char*>(packed.data()),
                                             reinterpret_cast<char*>(out.data()), int(packed.size()), int(out.size()));
        return size < 0 ? size_t(0) : size_t(size);
      });
}
BENCHMARK(BM_TableBytesRoundTrip_LZ4)->Unit(benchmark::kMillisecond);

}  // namespace
