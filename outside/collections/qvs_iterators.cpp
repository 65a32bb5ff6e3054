// Iterators over lists and dictionaries. Both keep positions, never element
// pointers, and check them against the collection on every step, so that a
// collection changed under an iterator is never read out of bounds.
#include "outside/collections/dictionary_rep.h"
#include "varez/outside/vorridezo.h"

namespace {
constexpr unsigned kFinished = 0xFFFFFFFFu;
}

QVS_Iterator::~QVS_Iterator() {}
QVS_HashTable_Iterator::~QVS_HashTable_Iterator() {}
QVS_Set_Iterator::~QVS_Set_Iterator() {}

QVS_List_Iterator::QVS_List_Iterator(QVS_List& list) : list_(&list), next_(0), done_(false) {}

QVS_List_Iterator::~QVS_List_Iterator() {}

QVS_Obj* QVS_List_Iterator::operator()() {
  if (done_) return nullptr;
  QVS_Obj* element = list_->at(next_);
  if (element == nullptr) {
    done_ = true;
    return nullptr;
  }
  ++next_;
  return element;
}

void QVS_List_Iterator::reset() {
  next_ = 0;
  done_ = false;
}

QVS_Dictionary_Iterator::QVS_Dictionary_Iterator(QVS_Dictionary& dictionary)
    : dictionary_(&dictionary), next_(0), current_(0), has_current_(false), stamp_(0) {}

QVS_Dictionary_Iterator::~QVS_Dictionary_Iterator() {}

QVS_Obj* QVS_Dictionary_Iterator::operator()() {
  const QVS_Dictionary::Rep& rep = *dictionary_->rep_;
  has_current_ = false;
  if (next_ == kFinished) return nullptr;
  // Starting at first_live makes reset-then-advance cheap however many
  // entries were removed from the front.
  std::uint32_t from = next_ < rep.first_live ? rep.first_live : next_;
  std::uint32_t i = rep.next_live(from);
  if (i >= rep.entries.size()) {
    next_ = kFinished;
    return nullptr;
  }
  current_ = i;
  next_ = i + 1;
  has_current_ = true;
  stamp_ = rep.stamp;
  return rep.entries[i].key;
}

void QVS_Dictionary_Iterator::reset() {
  next_ = 0;
  has_current_ = false;
}

QVS_Obj* QVS_Dictionary_Iterator::key() const {
  const QVS_Dictionary::Rep& rep = *dictionary_->rep_;
  if (!has_current_ || stamp_ != rep.stamp || current_ >= rep.entries.size()) return nullptr;
  return rep.entries[current_].key;
}

QVS_Obj* QVS_Dictionary_Iterator::value() const {
  const QVS_Dictionary::Rep& rep = *dictionary_->rep_;
  if (key() == nullptr) return nullptr;
  return rep.entries[current_].value;
}
