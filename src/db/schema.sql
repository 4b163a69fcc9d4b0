-- The blank database. Text limits count characters; yes/no columns are
-- never NULL; createtime is filled with the local date and time at insert.
-- Each table's unique key on ID is the engine's own rowid key: SQLite names
-- indexes per database, so three indexes named PrimaryKey cannot coexist.
CREATE TABLE kemu (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    name VARCHAR(10) CHECK (name IS NULL OR length(name) <= 10),
    createtime DATETIME DEFAULT (datetime('now', 'localtime'))
);

CREATE TABLE tiku (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    kemu VARCHAR(10) CHECK (kemu IS NULL OR length(kemu) <= 10),
    tihao VARCHAR(10) NOT NULL CHECK (length(tihao) BETWEEN 1 AND 10),
    tihaoid VARCHAR(10) CHECK (tihaoid IS NULL OR length(tihaoid) <= 10),
    lujing TEXT,
    keyong BOOLEAN NOT NULL DEFAULT FALSE,
    usetime VARCHAR(255) CHECK (usetime IS NULL OR length(usetime) <= 255)
);
CREATE INDEX tihaoid ON tiku (tihaoid);
CREATE INDEX keyong ON tiku (keyong);

CREATE TABLE config (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    useimage BOOLEAN NOT NULL DEFAULT FALSE,
    imageaddr VARCHAR(255) CHECK (imageaddr IS NULL OR length(imageaddr) <= 255),
    chongfu BOOLEAN NOT NULL DEFAULT FALSE,
    jishi BOOLEAN NOT NULL DEFAULT FALSE,
    chuangkou BOOLEAN NOT NULL DEFAULT FALSE
);

INSERT INTO config (ID, useimage, imageaddr, chongfu, jishi, chuangkou)
VALUES (1, TRUE, 'main.jpg', FALSE, TRUE, TRUE);
