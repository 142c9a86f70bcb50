/*
 * Reduces an image to a palette and maps its pixels onto it. BuildPalette returns the image's own
 * colours when there are few enough; otherwise it runs a median cut over a 15-bit histogram.
 * MapPixels finds each pixel's nearest entry through NearestCache, which puts either a full 2^24
 * lookup table or a one-entry memo in front of NearestSearch, and it can diffuse the error
 * Floyd–Steinberg style. QuantizeImage chains these to rewrite pixels in place, while
 * MapToBlackWhite thresholds luma instead of searching.
 */
#include "imaging/Quantize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_set>

namespace bv {

namespace {

// Keeps every palette index below 0xFFFF, the empty mark of NearestCache's table, and within the
// uint16 index plane of QuantizeImage.
constexpr int kMaxPaletteColors = 4096;

// Gives 0xRRGGBB, used both as the sort key of the distinct colours and as the cache key.
std::uint32_t Pack(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | std::uint32_t(p[2]);
}

Rgb Unpack(std::uint32_t v) {
  return {std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

// Collects the distinct colours of the image; false once there are more than limit of them.
bool DistinctColors(const Image& img, int limit, std::vector<std::uint32_t>& out) {
  std::unordered_set<std::uint32_t> seen;
  seen.reserve(std::size_t(limit) * 2 + 16);
  // Neighbouring pixels of the same colour skip the hash insert. The start value lies outside 24
  // bits, so the first pixel is always inserted.
  std::uint32_t last = 0xFFFFFFFFu;
  for (int y = 0; y < img.height(); ++y) {
    const std::uint8_t* p = img.row(y);
    for (int x = 0; x < img.width(); ++x, p += 3) {
      const std::uint32_t v = Pack(p);
      if (v == last) continue;
      last = v;
      // Fails as soon as the limit+1st distinct colour appears, so a success returns at most limit
      // colours.
      if (seen.insert(v).second && int(seen.size()) > limit) return false;
    }
  }
  out.assign(seen.begin(), seen.end());
  // Sorting fixes the palette order independently of the hash set's iteration order.
  std::sort(out.begin(), out.end());
  return true;
}

// Median cut over a 5-bit-per-channel histogram. The box with the largest squared error is
// split along its channel of largest variance, at the point that leaves the least error in
// the two halves; palette colours are the mean of the pixels in each box, so they stay
// accurate despite the coarse bins.
struct Bin {
  // The bin's 5-bit coordinates, used only to order bins along an axis when a box is split.
  std::uint8_t c[3];
  // count, per-channel sums and sums of squares of the full 8-bit values that fell into the bin.
  // Adding them over any set of bins gives that set's exact mean and spread.
  std::uint64_t count;
  std::uint64_t sum[3];
  std::uint64_t sumSq[3];
};

struct Moments {
  double n = 0, s[3] = {0, 0, 0}, q[3] = {0, 0, 0};

  void add(const Bin& b) {
    n += double(b.count);
    for (int k = 0; k < 3; ++k) {
      s[k] += double(b.sum[k]);
      q[k] += double(b.sumSq[k]);
    }
  }
  // The sum of squared deviations, not divided by n: q − s²/n. Example: the values 0 and 10 give
  // 100 − 100/2 = 50.
  double variance(int k) const { return n > 0 ? q[k] - s[k] * s[k] / n : 0; }
  double error() const { return variance(0) + variance(1) + variance(2); }
  // The moments of the rest of a box once a prefix is removed, so each candidate cut is scored
  // without re-adding bins.
  Moments minus(const Moments& o) const {
    Moments m;
    m.n = n - o.n;
    for (int k = 0; k < 3; ++k) {
      m.s[k] = s[k] - o.s[k];
      m.q[k] = q[k] - o.q[k];
    }
    return m;
  }
};

// A half-open range of bins. Sorting a box's range only permutes inside it, so boxes stay
// disjoint.
struct Box {
  std::size_t begin, end;
  Moments m;
};

Box MakeBox(const std::vector<Bin>& bins, std::size_t begin, std::size_t end) {
  Box box{begin, end, {}};
  for (std::size_t i = begin; i < end; ++i) box.m.add(bins[i]);
  return box;
}

Palette MedianCut(const Image& img, int maxColors) {
  std::vector<Bin> hist(32768);
  for (int y = 0; y < img.height(); ++y) {
    const std::uint8_t* p = img.row(y);
    for (int x = 0; x < img.width(); ++x, p += 3) {
      Bin& b = hist[(std::size_t(p[0] >> 3) << 10) | (std::size_t(p[1] >> 3) << 5) |
                    std::size_t(p[2] >> 3)];
      ++b.count;
      for (int k = 0; k < 3; ++k) {
        b.sum[k] += p[k];
        b.sumSq[k] += std::uint64_t(p[k]) * p[k];
      }
    }
  }
  std::vector<Bin> bins;
  for (std::size_t i = 0; i < hist.size(); ++i) {
    if (!hist[i].count) continue;
    Bin b = hist[i];
    b.c[0] = std::uint8_t(i >> 10);
    b.c[1] = std::uint8_t((i >> 5) & 31);
    b.c[2] = std::uint8_t(i & 31);
    bins.push_back(b);
  }
  std::vector<Box> boxes{MakeBox(bins, 0, bins.size())};
  while (int(boxes.size()) < maxColors) {
    int pick = -1;
    double best = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const double err = boxes[i].m.error();
      // Only a box of two or more bins can be split. Because err must exceed best, which starts at
      // 0, a box without error is never chosen.
      if (boxes[i].end - boxes[i].begin >= 2 && err > best) {
        best = err;
        pick = int(i);
      }
    }
    // Stops when no box can split, so the palette may have fewer than maxColors entries.
    if (pick < 0) break;
    const Box box = boxes[std::size_t(pick)];
    int axis = 0;
    for (int k = 1; k < 3; ++k)
      if (box.m.variance(k) > box.m.variance(axis)) axis = k;
    std::sort(bins.begin() + std::ptrdiff_t(box.begin), bins.begin() + std::ptrdiff_t(box.end),
              [axis](const Bin& a, const Bin& b) { return a.c[axis] < b.c[axis]; });
    Moments left;
    std::size_t cut = box.begin + 1;
    double bestErr = -1;
    // Tries every cut that leaves both halves non-empty. The strict < keeps the first of equal
    // errors, and bestErr = -1 makes the first candidate win initially.
    for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
      left.add(bins[i]);
      const double e = left.error() + box.m.minus(left).error();
      if (bestErr < 0 || e < bestErr) {
        bestErr = e;
        cut = i + 1;
      }
    }
    // The first half replaces the split box in place and the second half is appended, so the count
    // grows by one per pass.
    boxes[std::size_t(pick)] = MakeBox(bins, box.begin, cut);
    boxes.push_back(MakeBox(bins, cut, box.end));
  }
  Palette pal;
  for (const Box& b : boxes) {
    if (b.m.n <= 0) continue;
    Rgb c;
    std::uint8_t* ch[3] = {&c.r, &c.g, &c.b};
    for (int k = 0; k < 3; ++k)
      *ch[k] = std::uint8_t(std::clamp(std::lround(b.m.s[k] / b.m.n), 0L, 255L));
    pal.colors.push_back(c);
  }
  return pal;
}

// Nearest-colour search: the palette sorted by red lets the search stop once the red
// distance alone exceeds the best match.
class NearestSearch {
 public:
  // order_ lists palette indices by red; stable_sort keeps equal reds in index order. reds_ is the
  // matching sorted red list for the binary search.
  explicit NearestSearch(const Palette& pal) : pal_(pal) {
    order_.resize(pal.colors.size());
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = int(i);
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
      return pal.colors[std::size_t(a)].r < pal.colors[std::size_t(b)].r;
    });
    reds_.resize(order_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) reds_[i] = pal.colors[std::size_t(order_[i])].r;
  }

  // Starts at the first entry whose red is at least r and walks outward both ways. A direction
  // stops once its red gap squared alone exceeds bestDist. Example: palette black, white and pixel
  // (200,200,200): start = 1, white scores 3·55² = 9075, and black's red gap 200² = 40000 ends the
  // downward walk, giving 1.
  int find(int r, int g, int b) const {
    const std::size_t n = order_.size();
    const std::size_t start =
        std::size_t(std::lower_bound(reds_.begin(), reds_.end(), r) - reds_.begin());
    int best = -1;
    int bestDist = std::numeric_limits<int>::max();
    auto consider = [&](std::size_t k) {
      const int idx = order_[k];
      const Rgb& c = pal_.colors[std::size_t(idx)];
      const int dr = c.r - r, dg = c.g - g, db = c.b - b;
      const int d = dr * dr + dg * dg + db * db;
      // Equal distances keep the lower palette index, so the result does not depend on the order
      // of the walk.
      if (d < bestDist || (d == bestDist && idx < best)) {
        bestDist = d;
        best = idx;
      }
    };
    std::size_t up = start;
    std::size_t down = start;
    bool goUp = up < n;
    bool goDown = down > 0;
    while (goUp || goDown) {
      if (goUp) {
        const int dr = reds_[up] - r;
        // The strict > still visits entries at exactly the best distance, which the index
        // tie-break needs.
        if (dr * dr > bestDist) {
          goUp = false;
        } else {
          consider(up);
          goUp = ++up < n;
        }
      }
      if (goDown) {
        const int dr = r - reds_[down - 1];
        if (dr * dr > bestDist) {
          goDown = false;
        } else {
          consider(down - 1);
          goDown = --down > 0;
        }
      }
    }
    // best stays −1 only for an empty palette.
    return best < 0 ? 0 : best;
  }

 private:
  // Held by reference: the Palette must outlive the search.
  const Palette& pal_;
  std::vector<int> order_;
  std::vector<int> reds_;
};

// Nearest index with a cache: a lazily filled table over all 2^24 colours for large images,
// the last colour only for small ones.
class NearestCache {
 public:
  NearestCache(const Palette& pal, std::int64_t pixels) : search_(pal) {
    // Example: 1000×1000 pixels with 256 colours gives 2.56·10^8, above 2^24, so the table is
    // built. It takes 32 MiB; if nothrow allocation fails, the one-entry memo is used instead.
    if (pixels * std::int64_t(pal.colors.size()) > (std::int64_t(1) << 24)) {
      table_.reset(new (std::nothrow) std::uint16_t[std::size_t(1) << 24]);
      // Every slot becomes 0xFFFF, meaning not yet searched.
      if (table_) std::memset(table_.get(), 0xFF, (std::size_t(1) << 24) * sizeof(std::uint16_t));
    }
  }

  int find(int r, int g, int b) {
    const std::uint32_t key = (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
    if (table_) {
      std::uint16_t& slot = table_[key];
      if (slot == 0xFFFF) slot = std::uint16_t(search_.find(r, g, b));
      return slot;
    }
    // Without the table, only a run of identical consecutive colours reuses a result. lastKey_
    // starts outside 24 bits so the first call searches.
    if (key != lastKey_) {
      lastKey_ = key;
      lastIndex_ = search_.find(r, g, b);
    }
    return lastIndex_;
  }

 private:
  NearestSearch search_;
  std::unique_ptr<std::uint16_t[]> table_;
  std::uint32_t lastKey_ = 0xFFFFFFFFu;
  int lastIndex_ = 0;
};

template <typename Index>
void MapPixels(const Image& img, const Palette& pal, std::vector<Index>& out, bool dither) {
  const int w = img.width(), h = img.height();
  // Zero-filled first, so an empty palette or image still yields a plane of the right size.
  out.assign(std::size_t(w) * std::size_t(h), 0);
  if (pal.colors.empty() || img.isEmpty()) return;
  NearestCache cache(pal, std::int64_t(w) * h);
  if (!dither) {
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* p = img.row(y);
      Index* o = out.data() + std::size_t(y) * std::size_t(w);
      for (int x = 0; x < w; ++x, p += 3) o[x] = Index(cache.find(p[0], p[1], p[2]));
    }
    return;
  }
  // Floyd-Steinberg: errors of the current and the next row, one slot of margin each side.
  std::vector<int> cur(std::size_t(w + 2) * 3, 0), next(std::size_t(w + 2) * 3, 0);
  // Errors are kept in sixteenths. Slot x+1 belongs to pixel x, so x+2 is the right neighbour and
  // next's x, x+1 and x+2 lie below-left, below and below-right. Slots 0 and w+1 absorb spill past
  // the edges.
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* p = img.row(y);
    Index* o = out.data() + std::size_t(y) * std::size_t(w);
    // next is cleared before the row adds to it. After the swap it holds the previous row's
    // values.
    std::fill(next.begin(), next.end(), 0);
    for (int x = 0; x < w; ++x, p += 3) {
      int v[3];
      for (int k = 0; k < 3; ++k)
        v[k] = std::clamp(p[k] + cur[std::size_t(x + 1) * 3 + std::size_t(k)] / 16, 0, 255);
      const int idx = cache.find(v[0], v[1], v[2]);
      o[x] = Index(idx);
      const Rgb& c = pal.colors[std::size_t(idx)];
      const int e[3] = {v[0] - c.r, v[1] - c.g, v[2] - c.b};
      for (int k = 0; k < 3; ++k) {
        cur[std::size_t(x + 2) * 3 + std::size_t(k)] += e[k] * 7;
        next[std::size_t(x) * 3 + std::size_t(k)] += e[k] * 3;
        next[std::size_t(x + 1) * 3 + std::size_t(k)] += e[k] * 5;
        next[std::size_t(x + 2) * 3 + std::size_t(k)] += e[k];
      }
    }
    cur.swap(next);
  }
}

}  // namespace

Palette BuildPalette(const Image& img, int maxColors) {
  // maxColors is forced into 1..4096.
  maxColors = std::clamp(maxColors, 1, kMaxPaletteColors);
  Palette pal;
  if (img.isEmpty()) return pal;
  std::vector<std::uint32_t> distinct;
  if (DistinctColors(img, maxColors, distinct)) {
    for (std::uint32_t v : distinct) pal.colors.push_back(Unpack(v));
    return pal;
  }
  return MedianCut(img, maxColors);
}

Palette BlackWhitePalette() {
  return Palette{{Rgb{0, 0, 0}, Rgb{255, 255, 255}}};
}

void MapToPalette(const Image& img, const Palette& palette, std::vector<std::uint8_t>& indices,
                  bool dither) {
  // A byte index addresses only 256 entries, so larger palettes are matched against their first
  // 256 colours.
  if (palette.colors.size() > 256) {
    Palette first{{palette.colors.begin(), palette.colors.begin() + 256}};
    MapPixels(img, first, indices, dither);
    return;
  }
  MapPixels(img, palette, indices, dither);
}

void MapToBlackWhite(const Image& img, std::vector<std::uint8_t>& indices) {
  const int w = img.width(), h = img.height();
  indices.assign(std::size_t(w) * std::size_t(h), 0);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* p = img.row(y);
    std::uint8_t* o = indices.data() + std::size_t(y) * std::size_t(w);
    for (int x = 0; x < w; ++x, p += 3) {
      // Rec. 601 luma in fixed point (weights sum to 1024).
      const int luma = (p[0] * 306 + p[1] * 601 + p[2] * 117) >> 10;
      o[x] = luma >= 128 ? 1 : 0;
    }
  }
}

void QuantizeImage(Image& img, int maxColors, bool dither) {
  if (img.isEmpty()) return;
  const Palette pal = BuildPalette(img, maxColors);
  if (!dither) {
    // Each pixel is replaced by its nearest palette colour in place: no index plane, and every
    // allocation is made before the first pixel changes.
    NearestCache cache(pal, std::int64_t(img.width()) * img.height());
    for (int y = 0; y < img.height(); ++y) {
      std::uint8_t* p = img.row(y);
      for (int x = 0; x < img.width(); ++x, p += 3) {
        const Rgb& c = pal.colors[std::size_t(cache.find(p[0], p[1], p[2]))];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
      }
    }
    return;
  }
  // uint16 indices, since the palette may hold up to 4096 colours.
  std::vector<std::uint16_t> idx;
  MapPixels(img, pal, idx, dither);
  const int w = img.width();
  for (int y = 0; y < img.height(); ++y) {
    std::uint8_t* p = img.row(y);
    const std::uint16_t* i = idx.data() + std::size_t(y) * std::size_t(w);
    for (int x = 0; x < w; ++x, p += 3) {
      const Rgb& c = pal.colors[i[x]];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
  }
}

// Builds a new search, with its sort, on every call. An empty palette gives 0.
int NearestPaletteIndex(const Palette& palette, Rgb c) {
  if (palette.colors.empty()) return 0;
  return NearestSearch(palette).find(c.r, c.g, c.b);
}

}  // namespace bv
