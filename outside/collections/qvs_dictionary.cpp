// QVS_Dictionary: insertion-ordered entries with a hash index over them.
#include <unordered_set>

#include "outside/collections/dictionary_rep.h"

namespace {

// Record hashes are built from pairs of text bytes and crowd into a few
// bits; a finaliser spreads them over the table.
std::uint32_t spread(QVS_Dictionary::Rep::Place place) {
  // The digest is multiplied before the XOR so that it cannot simply cancel the hash: with a plain
  // XOR, the places (1, 1) and (2, 2) would both start from 0. Without a digest function the
  // digest is 0 and the hash alone counts.
  std::uint32_t h = place.hash ^ (place.digest * 0x9E3779B1U);
  h ^= h >> 16;
  h *= 0x7feb352dU;
  h ^= h >> 15;
  h *= 0x846ca68bU;
  h ^= h >> 16;
  return h;
}

// A power of two lets the probing code wrap with a mask instead of a division; 40 gives 64, and
// anything up to 16 gives 16.
std::uint32_t power_of_two_at_least(std::uint32_t n) {
  std::uint32_t size = 16;
  while (size < n) size <<= 1;
  return size;
}

}  // namespace

// Twice the expected number of keys, so that they fit without growing: 20 asks for 40 and gets 64
// slots.
QVS_Dictionary::Rep::Rep(unsigned initial_size)
    : slots(power_of_two_at_least(initial_size < 8 ? 16 : initial_size * 2), 0) {}

// Linear probing: returns the slot of the group at this place or, if there is none, the empty slot
// where it belongs. The loop ends because add_group keeps at least half of the slots empty.
std::uint32_t QVS_Dictionary::Rep::slot_of(Place place) const {
  const std::uint32_t mask = static_cast<std::uint32_t>(slots.size()) - 1;
  std::uint32_t slot = spread(place) & mask;
  while (slots[slot] != 0) {
    const Group& g = groups[slots[slot] - 1];
    if (g.hash == place.hash && g.digest == place.digest) break;
    slot = (slot + 1) & mask;
  }
  return slot;
}

std::uint32_t QVS_Dictionary::Rep::group_of(Place place) const {
  std::uint32_t slot = slots[slot_of(place)];
  return slot == 0 ? kNone : slot - 1;
}

// Removed entries are unlinked from their chain, so the keys met here are never null.
std::uint32_t QVS_Dictionary::Rep::find_entry(const QVS_Obj* key, Place place) const {
  std::uint32_t group = group_of(place);
  if (group == kNone) return kNone;
  for (std::uint32_t i = groups[group].head; i != kNone; i = entries[i].next) {
    if (entries[i].key->isEqual(key)) return i;
  }
  return kNone;
}

// Only the slots are rebuilt; groups keep their indexes. No two groups share a place, so the first
// empty slot will do without a comparison.
void QVS_Dictionary::Rep::grow_slots() {
  slots.assign(slots.size() * 2, 0);
  const std::uint32_t mask = static_cast<std::uint32_t>(slots.size()) - 1;
  for (std::uint32_t g = 0; g < groups.size(); ++g) {
    std::uint32_t slot = spread(Place{groups[g].hash, groups[g].digest}) & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = g + 1;
  }
}

std::uint32_t QVS_Dictionary::Rep::add_group(Place place) {
  // Keep the table at most half full so that probe runs stay short.
  if ((groups.size() + 1) * 2 > slots.size()) grow_slots();
  groups.push_back(Group{place.hash, place.digest, kNone, kNone});
  std::uint32_t group = static_cast<std::uint32_t>(groups.size() - 1);
  // Searched only now, because grow_slots may have moved everything. The index is stored plus one,
  // as 0 marks an empty slot.
  slots[slot_of(place)] = group + 1;
  return group;
}

void QVS_Dictionary::Rep::add_entry(QVS_Obj* key, QVS_Obj* value, Place place) {
  std::uint32_t group = group_of(place);
  if (group == kNone) group = add_group(place);
  std::uint32_t index = static_cast<std::uint32_t>(entries.size());
  entries.push_back(Entry{key, value, kNone});
  // Taken after add_group, whose push_back may move the groups. The head is also kNone for an old
  // group whose entries were all removed; such a group is used again.
  Group& g = groups[group];
  if (g.head == kNone) {
    g.head = index;
  } else {
    entries[g.tail].next = index;
  }
  g.tail = index;
  // first_live needs no update: once every entry is removed it equals entries.size(), which is the
  // index the next entry gets.
  ++live;
}

// The entry must be live and `place` must be its key's own, or the walk below would not meet it.
// The chain is singly linked, hence the search for the predecessor.
void QVS_Dictionary::Rep::remove_entry(std::uint32_t index, Place place) {
  Group& g = groups[group_of(place)];
  std::uint32_t previous = kNone;
  for (std::uint32_t i = g.head; i != index; i = entries[i].next) previous = i;
  std::uint32_t after = entries[index].next;
  if (previous == kNone) {
    g.head = after;
  } else {
    entries[previous].next = after;
  }
  if (g.tail == index) g.tail = previous;
  // The hole keeps the indexes of later entries valid for chains and iterators.
  entries[index] = Entry{nullptr, nullptr, kNone};
  --live;
  if (index == first_live) first_live = next_live(index);
  const std::size_t holes = entries.size() - live;
  // With 10 live entries the 65th hole triggers this, with 100 live ones the 101st. Indexes held
  // by the caller are stale afterwards.
  if (holes > 64 && holes > live) compact();
}

std::uint32_t QVS_Dictionary::Rep::next_live(std::uint32_t from) const {
  std::uint32_t i = from;
  while (i < entries.size() && entries[i].key == nullptr) ++i;
  return i;
}

// Places are computed anew from the keys, so the keys must still be alive; this also drops groups
// left without entries.
void QVS_Dictionary::Rep::compact() {
  std::vector<Entry> old;
  old.swap(entries);
  std::vector<Group>().swap(groups);
  slots.assign(slots.size(), 0);
  live = 0;
  first_live = 0;
  // After remove_entry more than half of the old entries are holes, so this is enough;
  // setKeyDigest may bring more, and the vector then grows.
  entries.reserve(old.size() / 2 + 1);
  for (const Entry& e : old) {
    if (e.key != nullptr) add_entry(e.key, e.value, place_of(e.key));
  }
  // Makes iterators give up their current entry, whose index may now belong to another key.
  ++stamp;
}

void QVS_Dictionary::Rep::clear() {
  std::vector<Entry>().swap(entries);
  std::vector<Group>().swap(groups);
  slots.assign(slots.size(), 0);
  live = 0;
  first_live = 0;
  ++stamp;
}

QVS_Dictionary::QVS_Dictionary(unsigned size) : rep_(new Rep(size)) {}

// Copies the pointers, not the objects: both dictionaries then refer to the same keys and values.
QVS_Dictionary::QVS_Dictionary(const QVS_Dictionary& other)
    : QVS_Collection(), rep_(new Rep(*other.rep_)) {
  rep_->stamp = 0;
}

QVS_Dictionary& QVS_Dictionary::operator=(const QVS_Dictionary& other) {
  if (this != &other) {
    // Saved because the assignment below overwrites it with the other's stamp, which might equal
    // one that an iterator has recorded.
    unsigned stamp = rep_->stamp;
    *rep_ = *other.rep_;
    rep_->stamp = stamp + 1;  // iterators over this dictionary start afresh
  }
  return *this;
}

QVS_Dictionary::~QVS_Dictionary() { delete rep_; }

void QVS_Dictionary::clearAndDestroy() {
  std::vector<Rep::Entry> doomed;
  doomed.swap(rep_->entries);
  // Emptied before the first delete, so that a destructor that looks in here finds no dying
  // object.
  clear();
  // A value may be filed under several keys; destroy each object once.
  std::unordered_set<QVS_Obj*> destroyed;
  for (const Rep::Entry& e : doomed) {
    if (e.key != nullptr && destroyed.insert(e.key).second) delete e.key;
    if (e.value != nullptr && destroyed.insert(e.value).second) delete e.value;
  }
}

unsigned QVS_Dictionary::entries() const { return rep_->live; }

void QVS_Dictionary::clear() { rep_->clear(); }

void QVS_Dictionary::apply(QVS_ApplyFunction function, void* data) {
  for (std::uint32_t i = rep_->next_live(rep_->first_live);
       function != nullptr && i < rep_->entries.size(); i = rep_->next_live(i + 1)) {
    function(rep_->entries[i].key, data);
  }
}

QVS_Obj* QVS_Dictionary::find(const QVS_Obj* key) const {
  if (key == nullptr) return nullptr;
  std::uint32_t i = rep_->find_entry(key, rep_->place_of(key));
  return i == Rep::kNone ? nullptr : rep_->entries[i].key;
}

QVS_Obj* QVS_Dictionary::insert(QVS_Obj* key) { return insertKeyAndValue(key, nullptr); }

int QVS_Dictionary::contains(const QVS_Obj* key) const { return find(key) != nullptr ? 1 : 0; }

QVS_Iterator* QVS_Dictionary::get_iterator() { return new QVS_Dictionary_Iterator(*this); }

QVS_Obj* QVS_Dictionary::append(QVS_Obj* key) { return insertKeyAndValue(key, nullptr); }

// Returns the stored key, which may be another object than the probe. Neither key nor value is
// deleted, and the value is not handed back; fetch it with findValue first if it is needed.
QVS_Obj* QVS_Dictionary::remove(const QVS_Obj* key) {
  if (key == nullptr) return nullptr;
  Rep::Place place = rep_->place_of(key);
  std::uint32_t i = rep_->find_entry(key, place);
  if (i == Rep::kNone) return nullptr;
  // Read first, since remove_entry nulls the entry and may move the others.
  QVS_Obj* stored = rep_->entries[i].key;
  rep_->remove_entry(i, place);
  return stored;
}

// An equal key already held wins: the call returns null and the old value stays.
QVS_Obj* QVS_Dictionary::insertKeyAndValue(QVS_Obj* key, QVS_Obj* value) {
  if (key == nullptr) return nullptr;
  Rep::Place place = rep_->place_of(key);
  if (rep_->find_entry(key, place) != Rep::kNone) return nullptr;
  rep_->add_entry(key, value, place);
  return key;
}

// Null means either no such key or a key filed without a value; contains tells them apart.
QVS_Obj* QVS_Dictionary::findValue(const QVS_Obj* key) const {
  if (key == nullptr) return nullptr;
  std::uint32_t i = rep_->find_entry(key, rep_->place_of(key));
  return i == Rep::kNone ? nullptr : rep_->entries[i].value;
}

// Keys that are equal must get equal digests, or a lookup would search the wrong group.
void QVS_Dictionary::setKeyDigest(QVS_KeyDigest digest) {
  if (digest == rep_->digest_of) return;
  rep_->digest_of = digest;
  rep_->compact();  // every key's place changes
}
