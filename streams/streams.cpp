#include "varez/streams.h"

// The stream bases are built without a buffer, because the member they read
// from is constructed after them; the buffer is handed over once it exists.
// Being a member, it is destroyed (and so closed) before the stream base.

roz_iefstream::roz_iefstream() : std::basic_istream<char>(nullptr) {
  std::basic_ios<char>::rdbuf(&buffer_);
}

roz_iefstream::~roz_iefstream() = default;

roz_encryptbuf* roz_iefstream::rdbuf() const { return const_cast<roz_encryptbuf*>(&buffer_); }

roz_oefstream::roz_oefstream() : std::basic_ostream<char>(nullptr) {
  std::basic_ios<char>::rdbuf(&buffer_);
}

roz_oefstream::~roz_oefstream() = default;

roz_encryptbuf* roz_oefstream::rdbuf() const { return const_cast<roz_encryptbuf*>(&buffer_); }
