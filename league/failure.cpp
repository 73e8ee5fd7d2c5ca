/*
 * Puts a file error number into words for the sysop.
 */
#include "league/failure.h"

#include "platform/failures.h"

namespace zq::league {

std::string FileFailureText(const std::string& what, int number) {
  const char* words = "cannot be read or written";
  switch (number) {
    case kFileNotFound:
      words = "not found";
      break;
    case kPathNotFound:
      words = "its directory does not exist";
      break;
    case kBadFileName:
      words = "not a usable file name";
      break;
    case kPermissionDenied:
      words = "access refused, or locked by another program";
      break;
    case kDiskFull:
      words = "the disk is full";
      break;
    case kReadPastEnd:
      words = "ends too early";
      break;
    // Other numbers keep the general wording set at the start; the number itself is put in the
    // text in every case, so an unnamed error can still be told apart.
    default:
      break;
  }
  return what + ": " + words + " (error " + std::to_string(number) + ")";
}

}  // namespace zq::league
