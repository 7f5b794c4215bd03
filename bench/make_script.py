#!/usr/bin/env python3
"""Writes a whole script in the style of the sample databases to standard
output, UTF-8: quoted values holding ";", "--" and "/*", Japanese text, a
trigger or function of the dialect (DELIMITER blocks on MySQL), ROWS INSERT
statements each with a line comment, in one transaction.

usage: make_script.py sqlite|pg|mysql|plain ROWS

"plain" is ROWS INSERT statements and nothing else: no comment, no quote
character inside a value, no trigger."""
import sys

dialect, rows = sys.argv[1], int(sys.argv[2])
out = []
w = out.append
if dialect == "plain":
    w("CREATE TABLE IF NOT EXISTS plain (id INTEGER PRIMARY KEY, name TEXT, price REAL, note TEXT);\n"
      "BEGIN TRANSACTION;\n")
    for i in range(1, rows + 1):
        w(f"INSERT INTO plain (id, name, price, note) VALUES ({i}, '名前{i}', {i * 1.25}, '東京都千代田区');\n")
    w("COMMIT;\n")
    sys.stdout.write("".join(out))
    sys.exit(0)
if dialect == "sqlite":
    w("DROP TABLE IF EXISTS artist; DROP TABLE IF EXISTS log;\n"
      "CREATE TABLE [artist] ([id] INTEGER PRIMARY KEY, \"name\" TEXT, `note` TEXT);\n"
      "CREATE TABLE log (id INTEGER PRIMARY KEY AUTOINCREMENT, msg TEXT);\n"
      "CREATE TRIGGER artist_log AFTER INSERT ON artist WHEN NEW.id % 1000 = 0\nBEGIN\n"
      "  INSERT INTO log (msg) VALUES ('artist; ' || NEW.name);\nEND;\nBEGIN TRANSACTION;\n")
elif dialect == "pg":
    w("DROP SCHEMA IF EXISTS tv_bench CASCADE; CREATE SCHEMA tv_bench; SET search_path TO tv_bench;\n"
      "CREATE TABLE artist (id integer PRIMARY KEY, name text, note text);\n"
      "CREATE TABLE log (id serial PRIMARY KEY, msg text);\n"
      "CREATE FUNCTION artist_log() RETURNS trigger LANGUAGE plpgsql AS $$\nBEGIN\n"
      "  IF NEW.id % 1000 = 0 THEN INSERT INTO log (msg) VALUES ('artist; ' || NEW.name); END IF;\n"
      "  RETURN NEW;\nEND $$;\n"
      "CREATE TRIGGER artist_log AFTER INSERT ON artist FOR EACH ROW EXECUTE FUNCTION artist_log();\nBEGIN;\n")
else:
    w("DROP TABLE IF EXISTS tv_bench_artist; DROP TABLE IF EXISTS tv_bench_log;\n"
      "CREATE TABLE `tv_bench_artist` (`id` INT PRIMARY KEY, `name` VARCHAR(200), `note` VARCHAR(200)) CHARACTER SET utf8mb4;\n"
      "CREATE TABLE `tv_bench_log` (`id` INT AUTO_INCREMENT PRIMARY KEY, `msg` VARCHAR(250)) CHARACTER SET utf8mb4;\n"
      "DELIMITER ;;\nCREATE TRIGGER `tv_bench_artist_log` AFTER INSERT ON `tv_bench_artist` FOR EACH ROW BEGIN\n"
      "  IF NEW.id % 1000 = 0 THEN INSERT INTO `tv_bench_log` (`msg`) VALUES (CONCAT('artist; ', NEW.name)); END IF;\n"
      "END;;\nDELIMITER ;\nSTART TRANSACTION;\n")
table = "`tv_bench_artist`" if dialect == "mysql" else "artist"
for i in range(1, rows + 1):
    w(f"INSERT INTO {table} (id, name, note) VALUES ({i}, '山田; 表示 -- {i}', 'a /* b */ c; it''s');"
      f" -- row {i}\n")
w("COMMIT;\n")
sys.stdout.write("".join(out))
