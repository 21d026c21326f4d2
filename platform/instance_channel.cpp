/*
 * Hashes a program path into a name, then uses that name for a lock file and a local socket in one
 * private folder. Listen relies on the lock being held, since it deletes the socket file it finds.
 * A message is one line each way: the text goes out, and the done line comes back once the handler
 * has returned. Both ends check the other's user id before any text is handled or sent.
 */
#include "platform/instance_channel.h"

#include "platform/system_info.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr char kDone[] = "done\n";

std::string SocketPath(const std::string& name) {
  std::string folder = PrivateRuntimeFolder();
  return folder.empty() ? std::string() : folder + "/" + name + ".sock";
}

bool PeerIsSameUser(QLocalSocket* socket) {
  ucred cred{};
  socklen_t len = sizeof cred;
  const int fd = static_cast<int>(socket->socketDescriptor());
  return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

}  // namespace

std::string InstanceName(const std::string& programPath) {
  // FNV-1a, 64 bit: stable across runs and builds.
  uint64_t h = 0xcbf29ce484222325ull;
  // Bytes are taken as unsigned: a signed char of 0x80 or above would spread its sign into the
  // upper bits and change the name.
  for (unsigned char c : programPath) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "quorvane-%016llx", static_cast<unsigned long long>(h));
  return buf;
}

bool AcquireInstanceLock(const std::string& name) {
  const std::string folder = PrivateRuntimeFolder();
  if (folder.empty()) return true;
  const std::string path = folder + "/" + name + ".lock";
  // Close-on-exec keeps a child program from inheriting the descriptor, which would hold the lock
  // beyond this process's end.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return true;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;  // held until the process ends
  // Read errno before close can change it. Only a lock held elsewhere yields false; other failures
  // count as a first instance.
  const bool busy = errno == EWOULDBLOCK;
  ::close(fd);
  return !busy;
}

struct InstanceServer::Impl {
  QLocalServer server;
  Handler handler;
};

InstanceServer::InstanceServer() : impl_(std::make_unique<Impl>()) {}
InstanceServer::~InstanceServer() = default;

bool InstanceServer::Listen(const std::string& name, Handler handler) {
  const std::string path = SocketPath(name);
  if (path.empty()) return false;
  impl_->handler = std::move(handler);
  // A socket file left by a crashed instance: we hold the lock, so it is stale.
  QLocalServer::removeServer(QString::fromStdString(path));
  impl_->server.setSocketOptions(QLocalServer::UserAccessOption);
  if (!impl_->server.listen(QString::fromStdString(path))) return false;

  Impl* impl = impl_.get();
  QObject::connect(&impl->server, &QLocalServer::newConnection, &impl->server, [impl] {
    while (QLocalSocket* socket = impl->server.nextPendingConnection()) {
      // Connected before the user check, because abort also emits disconnected and a refused
      // socket is then deleted this way.
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      if (!PeerIsSameUser(socket)) {
        socket->abort();
        continue;
      }
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [impl, socket] {
        while (socket->canReadLine()) {
          QByteArray line = socket->readLine(kMaxInstanceMessage + 2);
          // readLine stops at its size limit, so an overlong line comes back without its newline
          // and ends the connection.
          if (!line.endsWith('\n')) {
            socket->abort();
            return;
          }
          line.chop(1);
          if (impl->handler) impl->handler(line.toStdString());
          socket->write(kDone, sizeof kDone - 1);
          socket->flush();
        }
        // No complete line is left here. More than 256 waiting bytes cannot become a valid
        // message, so the buffer does not grow without bound.
        if (socket->bytesAvailable() > static_cast<qint64>(kMaxInstanceMessage) + 1) socket->abort();
      });
    }
  });
  return true;
}

bool SendInstanceMessage(const std::string& name, const std::string& message, int timeoutMs) {
  const std::string path = SocketPath(name);
  if (path.empty() || message.size() > kMaxInstanceMessage || message.find('\n') != std::string::npos) return false;

  QElapsedTimer clock;
  clock.start();
  // Held at 0, because Qt takes a wait of -1 as no time limit.
  auto left = [&] { return static_cast<int>(std::max<qint64>(0, timeoutMs - clock.elapsed())); };

  QLocalSocket socket;
  // The running instance may hold its lock but not listen yet: keep trying a while.
  for (;;) {
    socket.connectToServer(QString::fromStdString(path));
    if (socket.waitForConnected(std::min(left(), 1000))) break;
    socket.abort();
    // Connecting gives up after about 5 seconds even if timeoutMs is 20000; a longer limit only
    // leaves more time for the handler's answer.
    if (left() == 0 || clock.elapsed() > 5000) return false;
    QThread::msleep(50);
  }
  if (!PeerIsSameUser(&socket)) return false;

  const std::string line = message + "\n";
  socket.write(line.data(), static_cast<qint64>(line.size()));
  if (!socket.waitForBytesWritten(left())) return false;
  QByteArray answer;
  while (!answer.contains('\n')) {
    // Bytes already buffered are read first, since waitForReadyRead waits for new ones.
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(left())) return false;
    answer += socket.readAll();
  }
  socket.disconnectFromServer();
  return answer.startsWith(kDone);
}

}  // namespace platform
