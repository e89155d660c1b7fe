#pragma once
// TADOIBQuery: a read-only, parameterised lookup query on the host's lookup
// connection (QSqlDatabase connection name "dtmDBGeral"). The result is fetched
// whole into an inner record set whose fields (name, width, label) are given
// by the query's definition, so search dialogs can show it.
#include "platform/dataset/dataset.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace eventos::client {

inline constexpr const char* kLookupConnection = "dtmDBGeral";

struct LookupField {
    QString name;
    int width = 20;
    QString label;
    bool hidden = false;
    int displayWidth = 0;
    bool required = false;
};

class TADOIBQuery {
  public:
    // sqlLines joined by line breaks make the statement; it must be one SELECT
    // (anything else throws ProgrammingError here, before it can ever run).
    TADOIBQuery(const QString& name, const QStringList& sqlLines,
                const QList<LookupField>& fields = {});

    QString name() const { return name_; }
    QString sql() const;

    class Param {
      public:
        void setValue(const QVariant& v) { value_ = v; }
        void setAsString(const QString& s) { value_ = s; }
        QVariant value() const { return value_; }

      private:
        QVariant value_;
    };
    // Throws ProgrammingError for a parameter the statement does not name.
    // Names are compared case-insensitively, as the statement's ":P_X" marks.
    Param& ParamByName(const QString& name);
    // The statement's parameter names, upper case.
    QStringList paramNames() const;

    void Close();
    // Runs the statement with its parameters bound (never spliced into the text).
    // A database error throws std::runtime_error with a Portuguese message.
    void Open();
    bool Active() const;
    bool IsEmpty() const;
    eventos::dataset::DataSet& dataSet() { return set_; }
    eventos::dataset::Field& FieldByName(const QString& name) { return set_.fieldByName(name); }

    // The query whose inner set this is, or nullptr: lets a pick dialog open a
    // closed lookup query it was handed through a data source.
    static TADOIBQuery* of(const eventos::dataset::DataSet* set);

  private:
    QString name_;
    QStringList lines_;
    QList<LookupField> fields_;
    QMap<QString, Param> params_;          // by upper-case name
    QMap<QString, QStringList> spellings_; // upper-case name -> as written in the text
    eventos::dataset::DataSet set_;
};

} // namespace eventos::client
