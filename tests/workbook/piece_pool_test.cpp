#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <thread>

#include "workbook/piece_pool.h"

using namespace tavlin;
using namespace tavlin::workbook;

namespace {

enum class Fault { None, ParseError, Thrown, Refused };

void fail_as(Fault f) {
  if (f == Fault::Thrown) throw std::runtime_error("cannot parse");
  if (f == Fault::Refused) throw std::bad_alloc();
}

}  // namespace

// A piece that is refused memory ends the read: the pool rethrows the
// refusal instead of answering "read it again in one pass".
TEST(PiecePool, ARefusedPieceIsRethrownOtherFailuresAreFalse) {
  for (Fault fault : {Fault::None, Fault::ParseError, Fault::Thrown, Fault::Refused}) {
    for (bool abandon : {false, true}) {
      std::atomic<uint64_t> bytes{0};
      PiecePool pool(
          [fault](const std::string&, size_t seq, GridBuilder& g) {
            if (seq == 2) fail_as(fault);
            return (seq != 2 || fault != Fault::ParseError) && g.add(static_cast<uint32_t>(seq), 0, Cell::real(1)).ok();
          },
          3, &bytes);
      for (int i = 0; i < 6; ++i) pool.submit("piece");
      // A reader gives up once it sees the failure.
      if (abandon && fault != Fault::None)
        while (!pool.failed()) std::this_thread::yield();
      GridBuilder grid(&bytes);
      const int f = static_cast<int>(fault);
      if (fault == Fault::Refused) {
        EXPECT_THROW(abandon ? pool.abandon() : (void)pool.finish(grid), std::bad_alloc) << abandon;
      } else if (abandon) {
        EXPECT_NO_THROW(pool.abandon()) << f;
      } else {
        EXPECT_EQ(pool.finish(grid), fault == Fault::None) << f;
      }
    }
  }
}

// Only a failure to parse (or a missing thread) sends the sheet to the one
// pass; out of memory, it would only be refused again.
TEST(PiecePool, OnlyARefusalPassesTheOnePassFallback) {
  struct Case {
    Fault fault;
    int one_passes;
  } cases[] = {{Fault::None, 0}, {Fault::ParseError, 1}, {Fault::Thrown, 1}, {Fault::Refused, 0}};
  SheetReadOptions options;
  options.min_parallel_bytes = 0;
  options.threads = 2;
  for (const auto& c : cases) {
    int one_passes = 0;
    auto read = [&] {
      return read_pieces_or_one_pass(
          uint64_t{1}, options, true,
          [&](unsigned) -> Result<SheetGrid> {
            fail_as(c.fault);
            if (c.fault == Fault::ParseError) return AppError("bad piece");
            return SheetGrid{};
          },
          [&]() -> Result<SheetGrid> {
            ++one_passes;
            return SheetGrid{};
          });
    };
    if (c.fault == Fault::Refused) EXPECT_THROW((void)read(), std::bad_alloc);
    else EXPECT_TRUE(read().ok());
    EXPECT_EQ(one_passes, c.one_passes) << static_cast<int>(c.fault);
  }
}
