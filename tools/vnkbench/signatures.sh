# Sourced by the benchmark scripts. signature_sql [FILE ...] prints the SQL of a
# signature database for `vnkdb build`: 20,000 unrelated digests and the digest of each
# FILE, listed for one threat, so a scan of a tree with those files finds each of them.
signature_sql() {
  cat <<SQL
CREATE TABLE SPYWARE_NAME_CATEGORY (id INTEGER PRIMARY KEY, name TEXT, category TEXT, severity INTEGER);
CREATE TABLE MD5 (checksum TEXT, not_include INTEGER, spyware_id INTEGER);
CREATE TABLE COOKIE (cookie TEXT, spyware_id INTEGER);
INSERT INTO SPYWARE_NAME_CATEGORY VALUES (1, 'VnkBench.Listed', 'Adware', 1);
WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 20000)
  INSERT INTO MD5 SELECT upper(hex(randomblob(16))), 0, 1 FROM c;
SQL
  local file
  for file in "$@"; do
    echo "INSERT INTO MD5 VALUES ('$(md5sum "$file" | cut -c1-32 | tr a-f A-F)', 0, 1);"
  done
}
