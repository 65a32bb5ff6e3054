// EQV_RM_RetVal: the result of VAREZ::Read, VAREZ::DoesQvmContainQuotes and
// VAREZ::Remove. A signed 32-bit enumeration.
#ifndef VAREZ_READ_RESULT_H
#define VAREZ_READ_RESULT_H

enum EQV_RM_RetVal {
  // Read: the file was not opened, or a record was malformed.
  // DoesQvmContainQuotes: the file was not opened, or no line was examined.
  // Remove: no such factory part.
  EQV_RM_Failure = -1,
  // Read: the text was read to its end. DoesQvmContainQuotes: the examined
  // value is quoted. Remove: the factory part was taken out.
  EQV_RM_Success = 0,
  // DoesQvmContainQuotes: the examined value is not quoted.
  EQV_RM_NoQuotes = 1
};

#endif  // VAREZ_READ_RESULT_H
