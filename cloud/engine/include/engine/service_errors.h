// The errors of the service as both engines read them: the error type of a finished command
// or transfer, its name in the log, and the service's codes ("errno") that the engines act
// on. The numbers are the service's and the client's, and stand in records and files.
#pragma once
#include <cstdint>

namespace engine {

// Error types of a finished command or transfer, and the kinds of the error reports both
// engines show (the status record's error kind, the statistics): one list.
enum SyncErrorType : int32_t {
  kErrOk = 0,
  kErrLogic = 10,  // the service refused: the code says why
  kErrCloudFull = 11,
  kErrActivation = 12,      // an activation refused (each engine says why in its own words)
  kErrClientTooOld = 13,    // the service serves this version no longer: upgrade
  kErrLoginRefused = 14,
  kErrServerMessage = 15,   // the service's own text for the user
  kErrPassword = 16,
  kErrFileTooLarge = 17,    // above the account's single-file limit
  kErrNetwork = 20,
  kErrServer = 21,
  kErrServerProtocol = 22,  // no reply that can be read
  kErrServerData = 23,      // data that fails its check or comes incomplete
  kErrDiskFull = 30,
  kErrDiskWrite = 31,
  kErrDiskDir = 32,         // a folder that cannot be made
  kErrFileUsing = 33,
  kErrNameTooLong = 34,
  kErrPausedAtEnd = 35,     // syncing was paused as a download finished
  kErrJournal = 36,         // the journal cannot be read
  kErrNeedActivation = 40,
  kErrFat32Limit = 43,  // a download of 4 GiB or more onto a volume that is not NTFS
};

// The network's and the service's errors pass by themselves: what failed with one is asked
// for again after a while. A refusal would come back at every try.
constexpr bool PassesByItself(int type) { return type >= kErrNetwork && type <= kErrServerData; }
// The wait before asking again after `failedInARow` failures in a row (0: after the first):
// `firstMs`, doubled at each failure after the first, `longestMs` at most.
constexpr uint32_t DoublingWait(uint32_t firstMs, uint32_t failedInARow, uint32_t longestMs) {
  uint64_t wait = firstMs;
  for (uint32_t i = 0; i < failedInARow && wait < longestMs; ++i) wait *= 2;
  return wait < longestMs ? static_cast<uint32_t>(wait) : longestMs;
}
// Errors of the local disk (full, not writable, a folder not made, a file held by another
// program): they may heal when the user acts, but seldom soon.
constexpr bool IsLocalDiskError(int type) { return type >= kErrDiskFull && type <= kErrFileUsing; }

// "OK", "Logic", "CloudFull", "Network", "Server", "ServerProtocol", "ServerData",
// "DiskFull", "DiskWrite", "DiskDir", "FileUsing", "NameTooLong"; "Unknown" for any other.
const wchar_t* ErrorTypeName(int type);

// The service's codes that the engines act on (with type 10 unless said otherwise).
enum ServiceCode : int32_t {
  kCodeClientTooOld = 1007,    // this client's version is no longer served
  kCodeTokenExpired = 2006,    // the session's token ran out: sign in again
  kCodeCloudFull = 2007,       // a transfer's end with it counts as CloudFull
  kCodeWrongPassword = 2008,
  kCodeNotActivated = 2014,
  kCodeIpUsersExceeded = 2027,  // sign-in: too many users registered from this address
  kCodeActivationNeeded = 2806,  // the configuration query of an account not activated yet
  kCodeNotFound = 3001,
  kCodeParentNotFound = 3004,
  kCodeNameExists = 3005,
  kCodeFolderGone = 3007,       // a delete of a folder another client deleted
  kCodeSourceNotFound = 3008,
  kCodeTargetNotFound = 3009,
  kCodeNameTooLong = 3021,
  kCodeBadName = 3022,
  kCodeBadNameChars = 3023,
  kCodeFileTooLarge = 3027,     // above the account's single-file limit
  // The answer to an upload that names its base version ("base_fhash") when the cloud's
  // file has moved on from that version since.
  kCodeCloudMovedOn = 3030,
  kCodeTooManyFiles = 3109,     // the account's file limit
  kCodeBadPosition = 3203,      // a listing position the service no longer knows
  kCodeBlocksMissing = 4021,    // a commit refused for missing blocks: the upload goes again
  kCodeServerMessage = 9999,    // the service's own text for the user
  // Answers that mean "done already", which the engines take as success.
  kCodeActivatedAlready = 20003,  // an activation of an account that is active
  kCodeRewardTaken = 23005,       // a reward collected before
  kCodeSignedToday = 27002,       // the daily sign-in, made already that day
  kCodeDrawnToday = 27003,        // the daily draw, made already that day
  // Replies that cannot be used (type 22): no body, not XML or no "response" (60000), an
  // XML declaration that breaks off (60001, the service's answer when it protects itself).
  kCodeNoValidReply = 60000,
  kCodeCorruptXml = 60001,
};

}  // namespace engine
