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
// Whether name in dir is the file open at fd.
bool sameFile(int dir, const std::string& name, int fd);
// Where no live process holds the slot: removes its lock file, and its
// socket first when withSocket.
void removeFreeSlot(int dir, uint32_t slot, bool withSocket);
// The socket's address; false when the session folder is unusable.
bool socketAddress(uint32_t slot, sockaddr_un& address, socklen_t& length);

// The uid of the peer of a connected Unix socket, or -1.
long peerUid(int fd, int* pid = nullptr);

}  // namespace pellumo::session::detail
