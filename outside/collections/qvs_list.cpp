// QVS_List: a vector of object pointers in insertion order.
#include <algorithm>
#include <vector>

#include "varez/outside/vorridezo.h"

// Keeps object pointers in the order they were added; the same or an equal object may appear more
// than once, but null never does, because insert refuses it. Searches go either by isEqual or by
// address, each through a helper that scans from the front and reports the vector's size for no
// match, which the callers turn into null or 0. Removing, clearing and destroying the list leave
// the objects alone; only clearAndDestroy deletes them.
struct QVS_List::Rep {
  std::vector<QVS_Obj*> items;
};

namespace {

// Index of the first element equal to `probe`, or items.size().
std::size_t index_of_equal(const std::vector<QVS_Obj*>& items, const QVS_Obj* probe) {
  if (probe == nullptr) return items.size();
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The stored element is asked, so its class decides what counts as equal.
    if (items[i]->isEqual(probe)) return i;
  }
  return items.size();
}

// Compares addresses only; isEqual is not called.
std::size_t index_of_reference(const std::vector<QVS_Obj*>& items, const QVS_Obj* object) {
  auto found = std::find(items.begin(), items.end(), object);
  return static_cast<std::size_t>(found - items.begin());
}

}  // namespace

QVS_List::QVS_List() : rep_(new Rep) {}

QVS_List::QVS_List(const QVS_List& other) : QVS_Collection(), rep_(new Rep(*other.rep_)) {}

QVS_List& QVS_List::operator=(const QVS_List& other) {
  // The pointers held before are dropped without deleting their objects.
  if (this != &other) rep_->items = other.rep_->items;
  return *this;
}

QVS_List::~QVS_List() { delete rep_; }

void QVS_List::clearAndDestroy() {
  std::vector<QVS_Obj*> doomed;
  // The list is already empty when the first destructor runs, so one that looks in here finds no
  // dying object.
  doomed.swap(rep_->items);
  for (QVS_Obj* element : doomed) delete element;
}

unsigned QVS_List::entries() const { return static_cast<unsigned>(rep_->items.size()); }

void QVS_List::clear() { rep_->items.clear(); }

void QVS_List::apply(QVS_ApplyFunction function, void* data) {
  // Index-based, so that a function that changes the list cannot make the
  // walk read past its end.
  for (std::size_t i = 0; function != nullptr && i < rep_->items.size(); ++i) {
    // If the function removes the current element, the next one moves into its index and is
    // skipped: removing A from A, B, C leads on to C.
    function(rep_->items[i], data);
  }
}

QVS_Obj* QVS_List::find(const QVS_Obj* probe) const {
  std::size_t i = index_of_equal(rep_->items, probe);
  return i < rep_->items.size() ? rep_->items[i] : nullptr;
}

QVS_Obj* QVS_List::insert(QVS_Obj* element) {
  // A null element would end a QVS_List_Iterator early, as it takes null from at() for the end.
  if (element == nullptr) return nullptr;
  // Most lists stay short (a factory part's few candidates): room for four
  // from the start spares the first reallocations.
  if (rep_->items.capacity() == 0) rep_->items.reserve(4);
  rep_->items.push_back(element);
  return element;
}

int QVS_List::contains(const QVS_Obj* probe) const { return find(probe) != nullptr ? 1 : 0; }

QVS_Iterator* QVS_List::get_iterator() { return new QVS_List_Iterator(*this); }

QVS_Obj* QVS_List::append(QVS_Obj* element) { return insert(element); }

// Takes out only the first equal element; later ones move down by one index.
QVS_Obj* QVS_List::remove(const QVS_Obj* probe) {
  std::size_t i = index_of_equal(rep_->items, probe);
  if (i == rep_->items.size()) return nullptr;
  QVS_Obj* removed = rep_->items[i];
  rep_->items.erase(rep_->items.begin() + static_cast<std::ptrdiff_t>(i));
  return removed;
}

QVS_Obj* QVS_List::findReference(const QVS_Obj* object) const {
  std::size_t i = index_of_reference(rep_->items, object);
  return i < rep_->items.size() ? rep_->items[i] : nullptr;
}

unsigned QVS_List::occurrencesOf(const QVS_Obj* probe) const {
  if (probe == nullptr) return 0;
  unsigned count = 0;
  for (QVS_Obj* element : rep_->items) count += element->isEqual(probe) ? 1 : 0;
  return count;
}

// Takes out this very object even when an equal one stands before it: with equal a and b in that
// order, remove(b) takes a, removeReference(b) takes b.
QVS_Obj* QVS_List::removeReference(const QVS_Obj* object) {
  std::size_t i = index_of_reference(rep_->items, object);
  if (i == rep_->items.size()) return nullptr;
  QVS_Obj* removed = rep_->items[i];
  rep_->items.erase(rep_->items.begin() + static_cast<std::ptrdiff_t>(i));
  return removed;
}

int QVS_List::containsReference(const QVS_Obj* object) const {
  return findReference(object) != nullptr ? 1 : 0;
}

QVS_Obj* QVS_List::get_an_elem() const {
  return rep_->items.empty() ? nullptr : rep_->items.front();
}

// Null past the end is what stops an iterator, even if the list has shrunk meanwhile.
QVS_Obj* QVS_List::at(unsigned index) const {
  return index < rep_->items.size() ? rep_->items[index] : nullptr;
}
