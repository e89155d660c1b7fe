/*
 * Counts the calls of each method and writes the totals as metrics text on request. The
 * constructor fixes the set of entries, recordCall adds to one of them under the mutex, and render
 * takes a copy under the same mutex and formats it after letting go. Text is built by small
 * helpers that append to one buffer. The count of open connections is an atomic outside the mutex,
 * and the pool figures come from the caller.
 */
#include "server/rpc/metrics.h"

#include <algorithm>

namespace eventos::server {

namespace {

// A label value as the text format wants it: backslash, quote and newline escaped.
QByteArray labelValue(const QString& v) {
    QByteArray out;
    // Works byte by byte on UTF-8: the bytes of a multi-byte character are all 0x80 or above, so
    // none is taken for one of the three escaped characters. A raw newline would end the sample
    // line early.
    for (const char c : v.toUtf8()) {
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

// Twelve significant digits without trailing zeros: 0.005 stays "0.005" and 10.0 becomes "10".
QByteArray number(double v) {
    return QByteArray::number(v, 'g', 12);
}

// Goes once before the samples of a metric. The help text is written unescaped, so it must hold no
// newline or backslash.
void header(QByteArray& out, const char* name, const char* type, const char* help) {
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

void gauge(QByteArray& out, const char* name, const char* help, long long value) {
    header(out, name, "gauge", help);
    out += name;
    out += ' ';
    out += QByteArray::number(value);
    out += '\n';
}

} // namespace

Metrics::Metrics(const QStringList& methods) {
    for (const QString& m : methods)
        methods_.insert(m, MethodStats{});
    // recordCall falls back to this entry without checking that it exists.
    methods_.insert(QString::fromLatin1(kNoMethodLabel), MethodStats{});
}

void Metrics::recordCall(const QString& method, bool failed, double seconds) {
    const QString key = method.isEmpty() ? QString::fromLatin1(kNoMethodLabel) : method;
    // The first bound not below the time, so a bound belongs to its own bucket: 0.005 gives 0,
    // 0.03 gives 3 (0.05), and 12 gives 11, one past the last.
    const auto bucket =
        std::lower_bound(kBuckets.begin(), kBuckets.end(), seconds) - kBuckets.begin();
    std::lock_guard lock(mutex_);
    auto it = methods_.find(key);
    if (it == methods_.end()) // a name the registry did not list: counted with the nameless
        it = methods_.find(QString::fromLatin1(kNoMethodLabel));
    MethodStats& s = it.value();
    ++s.calls;
    if (failed)
        ++s.errors;
    // A call longer than the last bound enters no bucket; it shows only in calls, which render
    // writes as +Inf.
    if (bucket < qsizetype(kBuckets.size()))
        ++s.buckets[bucket];
    s.seconds += seconds;
}

QByteArray Metrics::render(const PoolState& pool, const QString& version) const {
    QHash<QString, MethodStats> copy;
    {
        std::lock_guard lock(mutex_);
        // QHash shares its data until one side changes, so this is cheap; a later recordCall
        // detaches its own table and leaves this copy as it was.
        copy = methods_;
    }
    // Hash order is arbitrary; sorting keeps the output in the same order from one scrape to the
    // next.
    QStringList names = copy.keys();
    names.sort();

    QByteArray out;
    out.reserve(4096 + names.size() * 1200);
    header(out, "eventos_build_info", "gauge", "Versão do servidor.");
    out += "eventos_build_info{version=\"" + labelValue(version) + "\"} 1\n";

    header(out, "eventos_rpc_calls_total", "counter", "Chamadas JSON-RPC atendidas, por método.");
    for (const QString& n : names)
        out += "eventos_rpc_calls_total{method=\"" + labelValue(n) + "\"} " +
               QByteArray::number(copy.value(n).calls) + '\n';
    header(out, "eventos_rpc_errors_total", "counter",
           "Chamadas JSON-RPC respondidas com erro, por método.");
    for (const QString& n : names)
        out += "eventos_rpc_errors_total{method=\"" + labelValue(n) + "\"} " +
               QByteArray::number(copy.value(n).errors) + '\n';
    header(out, "eventos_rpc_call_duration_seconds", "histogram",
           "Duração das chamadas JSON-RPC no servidor, por método.");
    for (const QString& n : names) {
        const MethodStats& s = copy[n];
        const QByteArray label = "method=\"" + labelValue(n) + "\"";
        std::uint64_t cumulative = 0;
        for (std::size_t i = 0; i < kBuckets.size(); ++i) {
            // Each bucket line also counts the faster calls. Calls of 0.003, 0.03 and 12 s give 1,
            // 1, 1, then 2 up to the last bound, and 3 at +Inf.
            cumulative += s.buckets[i];
            out += "eventos_rpc_call_duration_seconds_bucket{" + label + ",le=\"" +
                   number(kBuckets[i]) + "\"} " + QByteArray::number(cumulative) + '\n';
        }
        out += "eventos_rpc_call_duration_seconds_bucket{" + label + ",le=\"+Inf\"} " +
               QByteArray::number(s.calls) + '\n';
        out += "eventos_rpc_call_duration_seconds_sum{" + label + "} " + number(s.seconds) + '\n';
        out += "eventos_rpc_call_duration_seconds_count{" + label + "} " +
               QByteArray::number(s.calls) + '\n';
    }
    gauge(out, "eventos_http_connections_open", "Conexões de clientes abertas agora.",
          openConnections());
    gauge(out, "eventos_db_connections_open", "Conexões com o banco de dados abertas.", pool.open);
    gauge(out, "eventos_db_connections_in_use",
          "Conexões com o banco de dados executando uma chamada agora.", pool.inUse);
    gauge(out, "eventos_db_connections_max",
          "Máximo de conexões com o banco de dados (uma por linha de atendimento).", pool.max);
    return out;
}

} // namespace eventos::server
