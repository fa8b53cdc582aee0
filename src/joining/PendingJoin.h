#pragma once
// The imported mail files that no run has joined yet, kept in kPendingJoinFile in the
// data directory, so that a run killed (or stopped by a full disk) between the import
// and the end of stage B to C is finished by the next run instead of being forgotten.
//
// The file holds one entry a line (Windows-1250, CR LF): "join " and the name of an A
// file the import made, or "page " and the name of a page that a run over those files
// began. A later run joins the A files again; the pages the interrupted run began are
// removed first, as that run writes them anew from the same pieces (under page names
// by day, it would otherwise write a second page of the same lines). A line of any
// other form is passed over; names of A files that no longer exist are dropped.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace joining {

extern const char kPendingJoinFile[];

class PendingJoin {
public:
    // Reads the record in the current directory (empty when there is none). Throws
    // FileFailure when it exists and cannot be read.
    static PendingJoin load();

    const QStringList &aFiles() const { return aFiles_; }
    const QStringList &pages() const { return pages_; }
    bool isEmpty() const { return aFiles_.isEmpty() && pages_.isEmpty(); }

    void addAFile(const QString &name);
    void addPage(const QString &name);
    // Every A file listed here is in names: the run joins all of them.
    bool allIn(const QList<QByteArray> &names) const;
    bool anyIn(const QList<QByteArray> &names) const;
    // After a run that joined names to its end: they and the pages are done.
    void joined(const QList<QByteArray> &names);

    // Writes the record through a temporary file, or removes it when it is empty.
    // Throws FileFailure.
    void save() const;

private:
    QStringList aFiles_;
    QStringList pages_;
};

} // namespace joining
