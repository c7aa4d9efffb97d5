-- The site database as installed: the five tables of the program and the rows
-- the program relies on, with no operator account (the first log-on creates the
-- first administrator). Columns hold text; the event times and masks of the
-- event log have INTEGER affinity so that comparisons with decimal text order
-- by number.

CREATE TABLE "Group" (
  strName TEXT,
  strMap TEXT
);

CREATE TABLE UserInfo (
  nDvrKind TEXT,
  strGroupName TEXT,
  strName TEXT,
  strAdress TEXT,
  str_nID TEXT,
  strId TEXT,
  strPwd TEXT,
  nCmdPort TEXT,
  nDataPort TEXT
);

-- Log-on IDs compare without regard to letter case, as operators expect.
CREATE TABLE Account (
  nPermision TEXT,
  strName TEXT,
  strId TEXT COLLATE NOCASE,
  strPwd TEXT,
  strTel TEXT,
  strDescription TEXT
);

CREATE TABLE Eventlog (
  str_nID TEXT,
  strName TEXT,
  ViewTime INTEGER,
  pbTime INTEGER,
  alarm INTEGER,
  vloss INTEGER,
  motion INTEGER,
  sensor INTEGER,
  record INTEGER
);

-- The event manager searches by event time (one day, newest first).
CREATE INDEX Eventlog_ViewTime ON Eventlog (ViewTime);

CREATE TABLE MapInfo (
  str_nID TEXT,
  strGName TEXT,
  strOName TEXT,
  str_pID TEXT,
  strX TEXT,
  strY TEXT,
  strAngle TEXT,
  strImgPath TEXT
);

-- The top level of the site tree: first in name order, shown as "Location".
INSERT INTO "Group" (strName, strMap) VALUES ('00-517-3920', '');

-- The top map. Only its background path is used; its names are the top
-- group's, so the top group's map key leads here.
INSERT INTO MapInfo (str_nID, strGName, strOName, str_pID, strX, strY, strAngle, strImgPath)
VALUES ('0', '00-517-3920', '00-517-3920', 'Root', '0.00000', '0.00000', '0.', 'Insert New Path');
