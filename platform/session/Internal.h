// What the session's own files share: the folder's descriptor, name
// encoding and socket addresses. Not for callers outside platform/session.
#pragma once

#include <cstdint>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>

namespace pellumo::session::detail {

inline constexpr uint32_t kMaxSlot = 4095;

// Descriptor of the checked session folder; throws SessionError.
int folderFd();

// Names from outside become file names only through this encoding, so no
// character of theirs can reach outside the folder.
std::string hexEncode(const std::string& bytes);
bool hexDecode(const std::string& hex, std::string& bytes);

std::string socketName(uint32_t slot);
// The file whose lock a live process holds on its slot. It is removed when
// the process ends (or by a later one, when it was killed), only ever by a
// holder of its lock; a claim therefore checks that the file it locked is
// still the one of that name.
std::string slotLockName(uint32_t slot);
// The windows the slot's process last published, for the time it cannot answer.
std::string windowsName(uint32_t slot);
// Whether name in dir is the file open at fd.
bool sameFile(int dir, const std::string& name, int fd);
// Where no live process holds the slot: removes its lock file and published
// windows, and its socket first when withSocket.
void removeFreeSlot(int dir, uint32_t slot, bool withSocket);

// For a process that serves, when the session folder may have changed under
// it. Opens the folder's path again with the checks of the start (making it
// again when it is gone): the new descriptor, or -1 with why set.
int reopenFolder(std::string& why);
// Whether two descriptors name the same folder.
bool sameFolder(int a, int b);
// Whether the slot's lock file in the session folder is still the file whose
// lock this process holds.
bool holdsSlotLock();
// Claims this process's slot again in dir, the folder that now stands at the
// session folder's path (or the same one, whose lock file went); the lock
// file of the old claim goes where it is still ours. False with why set when
// another process holds the slot there.
bool reclaimSlot(int dir, std::string& why);
// Writes the registered messages this process knows into the atoms file of
// a folder that took the old one's place, where their names and numbers are
// still free there, so that its peers and it keep meaning the same messages.
void republishAtoms();
// Takes the named mutexes this process holds again in a folder that took
// the old one's place (or whose lock files went), so that a later opener
// there finds them held.
void retakeMutexes();
// Makes the session folder's descriptor name dir from now on and closes dir.
// The descriptor keeps its number, so every user of folderFd follows.
void moveFolder(int dir);
// The socket's address; false when the session folder is unusable.
bool socketAddress(uint32_t slot, sockaddr_un& address, socklen_t& length);

// The uid of the peer of a connected Unix socket, or -1.
long peerUid(int fd, int* pid = nullptr);

}  // namespace pellumo::session::detail
