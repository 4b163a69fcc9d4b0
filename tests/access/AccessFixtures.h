#pragma once
// Question banks as Access files keep them (tables kemu, tiku and config),
// with deterministic content, for the importer's tests and benchmarks. The
// returned tables are also what a reader of the written file must get back.

#include "JetWriter.h"

#include <QList>
#include <QString>

namespace accessfixtures {

// Subjects 语文 数学 英语 物理 化学 生物 历史 地理 English, the questions spread
// over them in subject order (English takes at most 99, so its labels fit ten
// characters). Question n (1-based ID): every seventh was reset (keyong false,
// usetime ""), otherwise every third was drawn (keyong true, usetime text),
// the rest never (false, NULL). 数学03 has an absolute path, all others the
// relative 题库\<subject>\<label>.jpg. config: useimage false, imageaddr
// 背景\教室.jpg, chongfu true, jishi false, chuangkou true.
QList<jet::Table> designBank(int questions);

// Tables named Kemu, Tiku and Config, their columns in another order with
// extra columns (beizhu Text, fenshu Double, dengji Byte); NULL subject
// names, question subjects, numbers, paths, use times and create times;
// autonumbers with gaps; config without a row.
QList<jet::Table> oddBank();

// Subjects 数学 (also in designBank), 音乐 and 美术 with twelve questions
// each, tihao declared Text(50), plus two rows an importer must refuse: an
// empty tihao and one longer than ten characters.
QList<jet::Table> secondBank();

// A database with a students table only.
QList<jet::Table> notBank();

// Many rows with long memos: inline, on one long-value page and chained over
// several, ASCII (compressed in Jet4) and Chinese, empty and NULL; enough
// pages that the usage maps need map pages.
QList<jet::Table> longMemos();

struct NamedFixture {
    QString fileName;
    jet::Format format;
    QList<jet::Table> tables;
};

// bank4.mdb designBank(300), bank3.mdb designBank(120) in Jet3, odd4.mdb,
// second4.mdb, notbank4.mdb, big4.mdb designBank(10000).
QList<NamedFixture> namedFixtures();

bool writeFixtures(const QString& dir, QString* error);

// A small JPG with the label for each question whose path is relative, under
// folder (backslashes in the table become folders on disk).
bool writePictures(const QList<jet::Table>& bank, const QString& folder, QString* error);

// The table of that name, compared without regard to case; nullptr if none.
const jet::Table* findTable(const QList<jet::Table>& tables, const QString& name);

} // namespace accessfixtures
