-- The demo's school database.  Written in UTF-8; scripts/demo converts it to GBK and loads it
-- with the connection character set gbk, so the server stores GBK like the library's texts.
-- The photo is loaded by scripts/demo from photo-2001.png.

DROP TABLE IF EXISTS 成绩;
DROP TABLE IF EXISTS 学生;

CREATE TABLE 学生 (
  学号 VARCHAR(10) NOT NULL PRIMARY KEY,
  姓名 VARCHAR(20) NOT NULL,
  性别 CHAR(1) NOT NULL,
  班级 VARCHAR(20) NOT NULL,
  出生日期 DATE,
  照片 LONGBLOB
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

CREATE TABLE 成绩 (
  学号 VARCHAR(10) NOT NULL,
  课程 VARCHAR(20) NOT NULL,
  分数 INT NOT NULL,
  PRIMARY KEY (学号, 课程)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

INSERT INTO 学生 (学号, 姓名, 性别, 班级, 出生日期) VALUES
  ('2001', '张三', '男', '高一(1)班', '2009-03-14'),
  ('2002', '李四', '女', '高一(1)班', '2009-07-02'),
  ('2003', '王五', '男', '高一(2)班', '2008-11-23'),
  ('2004', '赵六', '女', '高一(2)班', '2009-01-30');

INSERT INTO 成绩 (学号, 课程, 分数) VALUES
  ('2001', '语文', 88), ('2001', '数学', 95), ('2001', '英语', 79),
  ('2002', '语文', 92), ('2002', '数学', 67), ('2002', '英语', 85),
  ('2003', '语文', 74), ('2003', '数学', 58), ('2003', '英语', 81),
  ('2004', '语文', 90), ('2004', '数学', 99), ('2004', '英语', 93);
