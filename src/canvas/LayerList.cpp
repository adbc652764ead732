// LayerList: the drawing order of one layer as sorted runs of entries, each run holding room
// for one entry more than kMostInRun so that an insertion never moves a run's memory. Every
// step that may need memory (a run for a split, room for one more run) is taken first, so a
// failure changes nothing.
#include <algorithm>

#include "canvas/ObjectTable.h"

namespace kobu {

namespace {

constexpr size_t kSpareRuns = 8;  // room for emptied runs beyond those asked for

bool SameEntry(const LayerEntry& a, const LayerEntry& b) {
  return a.Key == b.Key && a.Stamp == b.Stamp && a.Object == b.Object;
}

template <class T>
void RoomForOneMore(std::vector<T>& v) {
  if (v.size() == v.capacity()) v.reserve(2 * v.size() + 4);
}

// The first of count sorted entries for which before is false (std::partition_point). Each
// step asks for both entries the next step may look at: in a large scene the runs and their
// first entries have left the cache since the last move, and the search then waits for two
// lines at a time instead of one after the other.
template <class Before>
size_t PartitionPoint(const LayerEntry* entries, size_t count, Before before) {
  size_t first = 0;
  while (count > 0) {
    const size_t half = count / 2, rest = count - half - 1;
    __builtin_prefetch(entries + first + half / 2);
    if (rest > 0) __builtin_prefetch(entries + first + half + 1 + rest / 2);
    if (before(entries[first + half])) {
      first += half + 1;
      count = rest;
    } else {
      count = half;
    }
  }
  return first;
}

// The first entry of the run that does not come before e (std::lower_bound).
LayerList::Run::iterator LowerBound(LayerList::Run& run, const LayerEntry& e) {
  const size_t at =
      PartitionPoint(run.data(), run.size(), [&](const LayerEntry& x) { return LayerOrder{}(x, e); });
  return run.begin() + static_cast<std::ptrdiff_t>(at);
}

// The place of e in the run, or end when it is not there.
LayerList::Run::iterator Find(LayerList::Run& run, const LayerEntry& e) {
  const auto at = LowerBound(run, e);
  return at != run.end() && SameEntry(*at, e) ? at : run.end();
}

}  // namespace

size_t LayerList::RunFor(const LayerEntry& e) const {
  // The last run whose first entry does not come after e; the first run for an e before all.
  const size_t after = PartitionPoint(firsts_.data(), firsts_.size(),
                                      [&](const LayerEntry& x) { return !LayerOrder{}(e, x); });
  return after == 0 ? 0 : after - 1;
}

size_t LayerList::RunFor(const LayerEntry& e, size_t guess) const {
  // The guess is right when e does not come before its first entry, nor after the next one's.
  const bool fits = guess < runs_.size() && (guess == 0 || !LayerOrder{}(e, firsts_[guess])) &&
                    (guess + 1 == runs_.size() || LayerOrder{}(e, firsts_[guess + 1]));
  return fits ? guess : RunFor(e);
}

void LayerList::PrefetchRun(size_t k) const {
  if (k >= runs_.size()) return;
  __builtin_prefetch(&firsts_[k]);
  __builtin_prefetch(&firsts_[k] + 1);
  const Run& run = runs_[k];
  const char* bytes = reinterpret_cast<const char*>(run.data());
  for (size_t at = 0; at < run.size() * sizeof(LayerEntry); at += 64) __builtin_prefetch(bytes + at);
}

void LayerList::Prepare(size_t spares) {
  if (spare_.capacity() < spares + kSpareRuns) spare_.reserve(2 * spares + kSpareRuns);
  while (spare_.size() < spares) {
    Run run;
    run.reserve(kMostInRun + 1);
    spare_.push_back(std::move(run));
  }
  RoomForOneMore(runs_);
  RoomForOneMore(firsts_);
}

LayerList::Run LayerList::TakeSpare() {
  Run run = std::move(spare_.back());
  spare_.pop_back();
  return run;
}

void LayerList::GiveBack(Run& run) {
  run.clear();
  if (spare_.size() < spare_.capacity()) spare_.push_back(std::move(run));
}

size_t LayerList::InsertPrepared(const LayerEntry& e) {
  ++count_;
  if (runs_.empty()) {
    runs_.push_back(TakeSpare());
    runs_.front().push_back(e);
    firsts_.push_back(e);
    return 0;
  }
  const size_t k = RunFor(e);
  Run& run = runs_[k];
  run.insert(LowerBound(run, e), e);
  firsts_[k] = run.front();
  if (run.size() <= kMostInRun) return k;
  // The upper half goes to a run of its own after this one.
  Run upper = TakeSpare();
  const auto half = run.begin() + static_cast<std::ptrdiff_t>(run.size() / 2);
  upper.assign(half, run.end());
  run.erase(half, run.end());
  const bool upperHalf = !LayerOrder{}(e, upper.front());
  firsts_.insert(firsts_.begin() + static_cast<std::ptrdiff_t>(k) + 1, upper.front());
  runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(k) + 1, std::move(upper));
  return upperHalf ? k + 1 : k;
}

void LayerList::RemoveRun(size_t k) {
  GiveBack(runs_[k]);
  runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(k));
  firsts_.erase(firsts_.begin() + static_cast<std::ptrdiff_t>(k));
}

void LayerList::EraseAt(size_t k, Run::iterator at) {
  Run& run = runs_[k];
  run.erase(at);
  --count_;
  if (run.empty()) return RemoveRun(k);
  firsts_[k] = run.front();
  // A run down to a quarter joins a neighbour that has room for it.
  if (run.size() >= kMostInRun / 4) return;
  if (k + 1 < runs_.size() && run.size() + runs_[k + 1].size() <= kMostInRun) {
    run.insert(run.end(), runs_[k + 1].begin(), runs_[k + 1].end());
    RemoveRun(k + 1);
  } else if (k > 0 && runs_[k - 1].size() + run.size() <= kMostInRun) {
    runs_[k - 1].insert(runs_[k - 1].end(), run.begin(), run.end());
    RemoveRun(k);
  }
}

size_t LayerList::Insert(const LayerEntry& e) {
  // Spare runs for half as many runs again, and at least as many as the entries could fill
  // at a quarter full: as objects move about, runs fill up and split more often than they
  // empty, and the splits then take no new memory in the frames of a moving scene.
  const size_t filled = count_ / (kMostInRun / 4) + 2;
  Prepare(std::max(runs_.size() / 2 + 1, filled > runs_.size() ? filled - runs_.size() : 0));
  // Room for as many runs as the entries can fill at a quarter full, so that splits do not
  // move the arrays either.
  if (runs_.capacity() < count_ / 16 + 8) runs_.reserve(count_ / 8 + 8);
  if (firsts_.capacity() < count_ / 16 + 8) firsts_.reserve(count_ / 8 + 8);
  return InsertPrepared(e);
}

bool LayerList::Erase(const LayerEntry& e) {
  if (runs_.empty()) return false;
  const size_t k = RunFor(e);
  const auto at = Find(runs_[k], e);
  if (at == runs_[k].end()) return false;
  EraseAt(k, at);
  return true;
}

bool LayerList::Move(const LayerEntry& from, const LayerEntry& to, size_t& guess) {
  if (runs_.empty()) return false;
  const size_t k = RunFor(from, guess);
  Run& run = runs_[k];
  const auto at = Find(run, from);
  if (at == run.end()) return false;
  // Whether to belongs in run k: not before its first entry, and before the next run's.
  const bool here = !LayerOrder{}(to, firsts_[k]) || k == 0;
  if (!here || (k + 1 < runs_.size() && !LayerOrder{}(to, firsts_[k + 1]))) {
    Prepare(1);
    EraseAt(k, at);
    guess = InsertPrepared(to);
    return true;
  }
  // Within the run: the entries between the old place and the new one shift by one.
  const auto place = LowerBound(run, to);
  if (place > at) {
    std::rotate(at, at + 1, place);
    *(place - 1) = to;
  } else {
    std::rotate(place, at, at + 1);
    *place = to;
  }
  firsts_[k] = run.front();
  guess = k;
  return true;
}

bool LayerList::Sound() const {
  if (firsts_.size() != runs_.size()) return false;
  size_t counted = 0;
  const LayerEntry* last = nullptr;
  for (size_t k = 0; k < runs_.size(); ++k) {
    const Run& run = runs_[k];
    if (run.empty() || run.size() > kMostInRun || !SameEntry(firsts_[k], run.front())) return false;
    for (const LayerEntry& e : run) {
      if (last != nullptr && !LayerOrder{}(*last, e)) return false;
      last = &e;
    }
    counted += run.size();
  }
  return counted == count_;
}

}  // namespace kobu
