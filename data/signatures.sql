-- Sample signature database of Varnokel: harmless test signatures of our own, so a
-- fresh install and the tests have something to find. The build turns this script
-- into the encrypted database.db (tools/vnkdb: vnkdb build --sql signatures.sql ...),
-- which also gets MD5_Index, as an installed update would.
--
-- Nothing here matches real software: every name contains "VnkTest" or "vnk-test",
-- host names end in the reserved ".invalid", and the MD5 rows match only the fixture
-- files in tests/fixtures/signatures/ (all plain text, no trailing line break):
--
--   file                      bytes  MD5                               row
--   vnk-test-adware.bin          92  EDFF0C4EA9C98F4048D8F4AB0A1A185E  threat 1, VnkTest.Adware
--   vnk-test-trojan.bin          92  468DC3E7255E404B47F2B85ED76B9910  threat 2, VnkTest.Trojan
--   vnk-test-keylogger.bin       98  EA0E8F4F7C2B210B71FA9B105B3BC67C  threat 3, VnkTest.Keylogger
--   vnk-test-clean.bin           84  A09CC5F4D379C4C5213F240714953823  not_include = 1 (known clean)

CREATE TABLE SPYWARE_NAME_CATEGORY (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  category TEXT NOT NULL,
  severity INTEGER NOT NULL  -- 0 low, 1 medium, 2 high
);
CREATE TABLE MD5 (
  checksum TEXT NOT NULL,    -- 32 upper-case hexadecimal digits
  not_include INTEGER NOT NULL DEFAULT 0,  -- 1: the file is known to be clean
  spyware_id INTEGER NOT NULL
);
CREATE TABLE FILE_VIEW (name TEXT NOT NULL, folder_name TEXT NOT NULL, spyware_id INTEGER NOT NULL);
CREATE TABLE FOLDER (name TEXT NOT NULL, spyware_id INTEGER NOT NULL, deletable INTEGER NOT NULL DEFAULT 1);
CREATE TABLE REG_KEY ("key" TEXT NOT NULL, spyware_id INTEGER NOT NULL, deletable INTEGER NOT NULL DEFAULT 1);
CREATE TABLE CLSID (clsid TEXT NOT NULL, spyware_id INTEGER NOT NULL);
CREATE TABLE REG_VALUE_VIEW ("key" TEXT NOT NULL, value TEXT NOT NULL, spyware_id INTEGER NOT NULL,
                             deletable INTEGER NOT NULL DEFAULT 1);
CREATE TABLE STARTUP_N (value TEXT NOT NULL, file_name TEXT NOT NULL, program_name TEXT NOT NULL);
CREATE TABLE COOKIE (cookie TEXT NOT NULL, spyware_id INTEGER NOT NULL);
CREATE TABLE HOST (ip TEXT NOT NULL DEFAULT '', host TEXT NOT NULL DEFAULT '', spyware_id INTEGER NOT NULL);

INSERT INTO SPYWARE_NAME_CATEGORY (id, name, category, severity) VALUES
  (1, 'VnkTest.Adware', 'Adware', 0),
  (2, 'VnkTest.Trojan', 'Trojan', 2),
  (3, 'VnkTest.Keylogger', 'Keylogger', 2),
  (4, 'VnkTest.Tracker', 'Tracking Cookie', 0),
  (5, 'VnkTest.Hijacker', 'Browser Hijacker', 1),
  (6, 'VnkTest.Toolbar', 'Problemware', 1);

INSERT INTO MD5 (checksum, not_include, spyware_id) VALUES
  ('EDFF0C4EA9C98F4048D8F4AB0A1A185E', 0, 1),  -- vnk-test-adware.bin
  ('468DC3E7255E404B47F2B85ED76B9910', 0, 2),  -- vnk-test-trojan.bin
  ('EA0E8F4F7C2B210B71FA9B105B3BC67C', 0, 3),  -- vnk-test-keylogger.bin
  ('A09CC5F4D379C4C5213F240714953823', 1, 2);  -- vnk-test-clean.bin: known clean

-- Known file paths; folders may carry path macros and may end in a backslash or not.
INSERT INTO FILE_VIEW (name, folder_name, spyware_id) VALUES
  ('vnk-test-adware.exe', '%PROGRAMFILES%\VarnokelTestAdware', 1),
  ('vnk-test-keylogger.dll', '%APPDATA%\VarnokelTestKeylogger\', 3);

-- Only rows with deletable = 1 are read; the 0 row shows the filter.
INSERT INTO FOLDER (name, spyware_id, deletable) VALUES
  ('%PROGRAMFILES%\VarnokelTestAdware', 1, 1),
  ('%APPDATA%\VarnokelTestKeylogger', 3, 1),
  ('%COMMON_APPDATA%\VarnokelTestKept', 1, 0);

-- Key paths without their root key.
INSERT INTO REG_KEY ("key", spyware_id, deletable) VALUES
  ('Software\VarnokelTestAdware', 1, 1),
  ('Software\VarnokelTestHijacker\Settings', 5, 1),
  ('Software\VarnokelTestKept', 1, 0);

INSERT INTO CLSID (clsid, spyware_id) VALUES
  ('{6B1E4A52-3C0D-4F8E-9A7B-56D2E1F0C3A9}', 5),
  ('{0D9C2E7F-8A41-4B35-B6E2-1F7A9C3D5E80}', 6);

INSERT INTO REG_VALUE_VIEW ("key", value, spyware_id, deletable) VALUES
  ('Software\Microsoft\Windows\CurrentVersion\Run', 'VnkTestAdware', 1, 1),
  ('Software\Microsoft\Internet Explorer\Main', 'VnkTestHijackerStart', 5, 1),
  ('Software\Microsoft\Windows\CurrentVersion\Run', 'VnkTestKept', 1, 0);

-- Wildcard patterns, matched case-sensitively and used as stored.
INSERT INTO STARTUP_N (value, file_name, program_name) VALUES
  ('VnkTestToolbar*', 'vnk-test-toolbar*.exe', 'VnkTest Toolbar Updater'),
  ('VnkTest?Helper', '*.exe', 'VnkTest Helper');

-- Cookie file name patterns; blanks around a pattern are ignored.
INSERT INTO COOKIE (cookie, spyware_id) VALUES
  ('*vnk-test-tracker*', 4),
  ('  *@vnktest.invalid[*].txt  ', 4);

-- Hosts-file entries: an empty ip or host means any.
INSERT INTO HOST (ip, host, spyware_id) VALUES
  ('', 'ads.vnk-test-tracker.invalid', 4),
  ('', 'search.vnk-test-hijacker.invalid', 5),
  ('192.0.2.77', '', 5);
