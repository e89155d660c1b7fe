#pragma once
// A real application server on a loopback port with a fresh demo database,
// started by the test and stopped when it ends.
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace eventos::testing {

class DemoServer {
  public:
    DemoServer() {
        const QString binary = QStringLiteral(EVENTOS_BINARY_DIR "/bin/eventos-server");
        if (!QFileInfo::exists(binary))
            return;
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port_ = probe.serverPort();
        probe.close();
        process_.setProgram(binary);
        process_.setArguments(
            {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port_),
             QStringLiteral("--database"),
             QStringLiteral("sqlite:") + dir_.filePath(QStringLiteral("demo.sqlite")),
             QStringLiteral("--demo")});
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start();
        if (!process_.waitForStarted(10000))
            return;
        // The server prints one line once it accepts calls.
        QByteArray out;
        while (!out.contains("pronto") && process_.waitForReadyRead(15000))
            out += process_.readAll();
        ready_ = out.contains("pronto");
    }
    ~DemoServer() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000))
                process_.kill();
            process_.waitForFinished(2000);
        }
    }
    bool ready() const { return ready_; }
    int port() const { return port_; }

  private:
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
    bool ready_ = false;
};

} // namespace eventos::testing
