-- manudesk database schema for Microsoft SQL Server.
-- Generated from the schema registry (engine/schema.cpp); do not edit by hand.
-- Regenerate: MANUDESK_REGENERATE_SCHEMA=1 engine_test_schema
-- Run on the server, e.g.:
--   sqlcmd -S <server> -f 65001 -i sqlserver.sql
-- The unique keys are filtered indexes, which need the SET options below;
-- sqlcmd starts with QUOTED_IDENTIFIER off, so the script sets them itself.
-- The catalog must hold Chinese text: it is made with a Chinese collation
-- (on SQL Server 2019 and later Chinese_PRC_90_CI_AS_SC_UTF8 keeps every character).
-- The administrator, data-key and configuration rows are added by the
-- program's seeding, not by this script (the password is stored hashed).

SET ANSI_NULLS ON;
SET ANSI_PADDING ON;
SET ANSI_WARNINGS ON;
SET ARITHABORT ON;
SET CONCAT_NULL_YIELDS_NULL ON;
SET QUOTED_IDENTIFIER ON;
SET NUMERIC_ROUNDABORT OFF;
GO

IF DB_ID(N'velderdb_test') IS NULL
    CREATE DATABASE [velderdb_test] COLLATE Chinese_PRC_CI_AS;
GO

USE [velderdb_test];
GO

CREATE TABLE [员工信息表] (
    [编号] NVARCHAR(255),
    [密码] NVARCHAR(MAX),
    [姓名] NVARCHAR(MAX),
    [身份证号] NVARCHAR(MAX),
    [性别] NVARCHAR(MAX),
    [出生日期] DATETIME,
    [照片] VARBINARY(MAX),
    [民族] NVARCHAR(MAX),
    [学历] NVARCHAR(MAX),
    [学位] NVARCHAR(MAX),
    [专业] NVARCHAR(MAX),
    [工作岗位] NVARCHAR(MAX),
    [现居住地] NVARCHAR(MAX),
    [QQ号] NVARCHAR(MAX),
    [手机号] NVARCHAR(MAX),
    [其他联系方式] NVARCHAR(MAX),
    [备注] NVARCHAR(MAX),
    [系统管理] BIT,
    [客户管理] BIT,
    [期刊管理] BIT,
    [写手管理] BIT,
    [财务管理] BIT,
    [作者管理] BIT,
    [代理管理] BIT,
    [收稿登记] BIT,
    [代写管理] BIT,
    [审稿管理] BIT,
    [出刊管理] BIT,
    [文稿转让] BIT,
    [总览文稿] BIT,
    [查看出手价] BIT,
    [对其屏蔽的文稿信息项] NVARCHAR(MAX)
);
GO

CREATE TABLE [管理员表] (
    [管理员名] NVARCHAR(MAX),
    [管理员密码] NVARCHAR(MAX)
);
GO

CREATE TABLE [系统配置表] (
    [使用单位] NVARCHAR(MAX),
    [系统标题] NVARCHAR(MAX)
);
GO

CREATE TABLE [sysenpw] (
    [dbpw] NVARCHAR(MAX)
);
GO

CREATE TABLE [文章信息表] (
    [文章ID] INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
    [文章编号] NVARCHAR(255),
    [作者姓名] NVARCHAR(MAX),
    [推荐人] NVARCHAR(MAX),
    [文章标题] NVARCHAR(MAX),
    [文档名称] NVARCHAR(MAX),
    [后缀名] NVARCHAR(MAX),
    [所属省份] NVARCHAR(MAX),
    [所属市县] NVARCHAR(MAX),
    [作者单位] NVARCHAR(MAX),
    [邮政编码] NVARCHAR(MAX),
    [作者通联] NVARCHAR(MAX),
    [寄刊地址] NVARCHAR(MAX),
    [收刊人] NVARCHAR(MAX),
    [联系电话] NVARCHAR(MAX),
    [收稿人] NVARCHAR(255),
    [合作类型] NVARCHAR(MAX),
    [登记时间] DATETIME,
    [总字符数] FLOAT,
    [版费计价单位] NVARCHAR(MAX),
    [版费计价数量] FLOAT,
    [版费单价] FLOAT,
    [版费合计] FLOAT,
    [代写计费类别] NVARCHAR(MAX),
    [代写计价单位] NVARCHAR(MAX),
    [代写计价数量] FLOAT,
    [代写单价] FLOAT,
    [代写费合计] FLOAT,
    [其他应收费] FLOAT,
    [应收款合计] FLOAT,
    [优惠金额] FLOAT,
    [实收款合计] FLOAT,
    [应交代写费] FLOAT,
    [应交版面费] FLOAT,
    [应退款额] FLOAT,
    [应付员工提成] FLOAT,
    [其他应付款] FLOAT,
    [实付员工提成] FLOAT,
    [应交款合计] FLOAT,
    [实交版面费] FLOAT,
    [实交代写费] FLOAT,
    [实退款额] FLOAT,
    [其他实付款] FLOAT,
    [支出合计] FLOAT,
    [文章利润] FLOAT,
    [代写稿人] NVARCHAR(MAX),
    [代写开始时间] DATETIME,
    [代写完成时间] DATETIME,
    [代写稿交作者时间] DATETIME,
    [发表刊物] NVARCHAR(MAX),
    [期刊联系人] NVARCHAR(MAX),
    [送审时间] DATETIME,
    [审稿人] NVARCHAR(MAX),
    [审结时间] DATETIME,
    [审稿结果] NVARCHAR(MAX),
    [审稿意见] NVARCHAR(MAX),
    [安排刊期] NVARCHAR(MAX),
    [安排页码] NVARCHAR(MAX),
    [出刊时间] DATETIME,
    [财务收入状态] NVARCHAR(MAX),
    [财务支出状态] NVARCHAR(MAX),
    [提成支付状态] NVARCHAR(MAX),
    [经费说明] NVARCHAR(MAX),
    [转让时间] DATETIME,
    [转让对象] NVARCHAR(MAX),
    [转让说明] NVARCHAR(MAX),
    [处理情况] NVARCHAR(255),
    [文章备注] NVARCHAR(MAX),
    [样刊数量] INT
);
GO

CREATE TABLE [代写任务明细表] (
    [任务编号] NVARCHAR(255),
    [文章编号] NVARCHAR(255),
    [写手编号] NVARCHAR(MAX),
    [文章标题] NVARCHAR(MAX),
    [任务说明] NVARCHAR(MAX),
    [开始时间] DATETIME,
    [完成时间] DATETIME,
    [任务金额] FLOAT,
    [任务状态] NVARCHAR(MAX),
    [结款状态] NVARCHAR(MAX)
);
GO

CREATE TABLE [写手信息表] (
    [写手编号] NVARCHAR(255),
    [写手姓名] NVARCHAR(MAX),
    [联系QQ] NVARCHAR(MAX),
    [联系手机] NVARCHAR(MAX),
    [联系邮箱] NVARCHAR(MAX),
    [微信号] NVARCHAR(MAX),
    [现居住地] NVARCHAR(MAX),
    [当前学历] NVARCHAR(MAX),
    [当前学位] NVARCHAR(MAX),
    [毕业专业] NVARCHAR(MAX),
    [写作范围] NVARCHAR(MAX),
    [收款账号] NVARCHAR(MAX),
    [代写计费类别] NVARCHAR(MAX)
);
GO

CREATE TABLE [代写计费类别表] (
    [编号] NVARCHAR(255),
    [写费类名] NVARCHAR(MAX),
    [对象类别] NVARCHAR(MAX),
    [单价] FLOAT,
    [计价单位] NVARCHAR(MAX),
    [说明] NVARCHAR(MAX),
    [排序号] INT
);
GO

CREATE TABLE [寄刊登记表] (
    [寄刊ID] INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
    [寄刊编号] NVARCHAR(255),
    [文章编号] NVARCHAR(255),
    [寄刊时间] DATETIME,
    [寄刊人] NVARCHAR(MAX),
    [邮递单位] NVARCHAR(MAX),
    [邮件编号] NVARCHAR(MAX),
    [寄刊数量] INT,
    [附寄内容] NVARCHAR(MAX),
    [收件人] NVARCHAR(MAX),
    [收件地址] NVARCHAR(MAX),
    [收件电话] NVARCHAR(MAX),
    [备注] NVARCHAR(MAX)
);
GO

CREATE TABLE [文章转让信息表] (
    [转让编号] NVARCHAR(255),
    [文章编号] NVARCHAR(MAX),
    [转让人] NVARCHAR(MAX),
    [接收人] NVARCHAR(MAX),
    [转让时间] DATETIME,
    [转让金额] FLOAT,
    [结款状态] NVARCHAR(MAX),
    [转让备注] NVARCHAR(MAX)
);
GO

CREATE TABLE [财务总账收支表] (
    [总账ID] INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
    [总账编号] NVARCHAR(255),
    [账务责任人] NVARCHAR(MAX),
    [记账人] NVARCHAR(MAX),
    [本方联系人] NVARCHAR(MAX),
    [本方账户] NVARCHAR(MAX),
    [对方联系人] NVARCHAR(MAX),
    [对方账户] NVARCHAR(MAX),
    [转账方式] NVARCHAR(MAX),
    [收入] FLOAT,
    [支出] FLOAT,
    [发生时间] DATETIME,
    [摘要] NVARCHAR(MAX)
);
GO

CREATE TABLE [文稿财务明细表] (
    [总账编号] NVARCHAR(MAX),
    [明细编号] NVARCHAR(255),
    [文章编号] NVARCHAR(255),
    [收入] FLOAT,
    [支出] FLOAT,
    [转账事由] NVARCHAR(MAX)
);
GO

CREATE TABLE [员工文稿提成规则表] (
    [提成方式] NVARCHAR(MAX),
    [基数来源] NVARCHAR(MAX),
    [提成百分比] FLOAT
);
GO

CREATE TABLE [期刊员工自定价信息表] (
    [自定价ID] INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
    [定价员工] NVARCHAR(MAX),
    [定价期刊] NVARCHAR(MAX),
    [对作者价] FLOAT,
    [对代理价] FLOAT,
    [备注] NVARCHAR(MAX)
);
GO

CREATE TABLE [合作期刊信息表] (
    [期刊ID] INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
    [期刊编号] NVARCHAR(255),
    [期刊名称] NVARCHAR(MAX),
    [主管单位] NVARCHAR(MAX),
    [主办单位] NVARCHAR(MAX),
    [国内刊号] NVARCHAR(MAX),
    [国际刊号] NVARCHAR(MAX),
    [邮发代号] NVARCHAR(MAX),
    [期刊荣誉] NVARCHAR(MAX),
    [期刊类别] NVARCHAR(255),
    [期刊级别] NVARCHAR(255),
    [发行周期] NVARCHAR(MAX),
    [主要栏目] NVARCHAR(MAX),
    [单期页数] INT,
    [收稿范围] NVARCHAR(MAX),
    [版数要求] NVARCHAR(MAX),
    [字数要求] NVARCHAR(MAX),
    [对稿件内容要求] NVARCHAR(MAX),
    [对作者职称要求] NVARCHAR(MAX),
    [对作者学历要求] NVARCHAR(MAX),
    [对作者单位要求] NVARCHAR(MAX),
    [计价标准] NVARCHAR(MAX),
    [收款方式] NVARCHAR(MAX),
    [本级对代理价] FLOAT,
    [本级对作者价] FLOAT,
    [确定用稿方式] NVARCHAR(MAX),
    [是否开具发票] BIT,
    [发票费用] NVARCHAR(MAX),
    [是否配发证书] BIT,
    [证书费用] NVARCHAR(MAX),
    [期刊联系人] NVARCHAR(MAX),
    [联系电话] NVARCHAR(MAX),
    [联系QQ] NVARCHAR(MAX),
    [联系邮箱] NVARCHAR(MAX),
    [其他联系方式] NVARCHAR(MAX),
    [当前刊期] NVARCHAR(MAX),
    [期刊备注] NVARCHAR(MAX),
    [期刊图片] VARBINARY(MAX),
    [期刊公章] VARBINARY(MAX),
    [收录媒体] NVARCHAR(MAX),
    [知网收录地址] NVARCHAR(MAX),
    [万方收录地址] NVARCHAR(MAX),
    [龙源收录地址] NVARCHAR(MAX),
    [维普收录地址] NVARCHAR(MAX),
    [期刊官网地址] NVARCHAR(MAX)
);
GO

CREATE TABLE [期刊联系人信息表] (
    [联系人编号] NVARCHAR(255),
    [联系人姓名] NVARCHAR(MAX),
    [联系手机1] NVARCHAR(MAX),
    [联系手机2] NVARCHAR(MAX),
    [联系座机] NVARCHAR(MAX),
    [联系QQ1] NVARCHAR(MAX),
    [联系QQ2] NVARCHAR(MAX),
    [电子邮箱1] NVARCHAR(MAX),
    [电子邮箱2] NVARCHAR(MAX),
    [微信号] NVARCHAR(MAX),
    [诚信情况] NVARCHAR(MAX),
    [备注] NVARCHAR(MAX),
    [期刊编号] NVARCHAR(MAX),
    [合作价格] FLOAT,
    [有关要求] NVARCHAR(MAX),
    [计价标准] NVARCHAR(MAX)
);
GO

CREATE TABLE [期刊联系人报价表] (
    [报价ID] INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
    [期刊编号] NVARCHAR(MAX),
    [联系人编号] NVARCHAR(MAX),
    [联系人姓名] NVARCHAR(MAX),
    [计价标准] NVARCHAR(MAX),
    [合作价格] FLOAT,
    [有关要求] NVARCHAR(MAX),
    [备注] NVARCHAR(MAX)
);
GO

CREATE TABLE [期刊收款账户表] (
    [账户编号] NVARCHAR(255),
    [期刊编号] NVARCHAR(MAX),
    [户名] NVARCHAR(MAX),
    [账号] NVARCHAR(MAX),
    [开户单位] NVARCHAR(MAX),
    [开户地] NVARCHAR(MAX),
    [备注] NVARCHAR(MAX)
);
GO

CREATE TABLE [合作期刊收录平台表] (
    [收录ID] INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
    [期刊编号] NVARCHAR(MAX),
    [平台名称] NVARCHAR(MAX),
    [收录网址] NVARCHAR(MAX),
    [备注说明] NVARCHAR(MAX)
);
GO

CREATE TABLE [期刊类别表] (
    [期刊类别ID] INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
    [期刊类别] NVARCHAR(MAX)
);
GO

CREATE TABLE [期刊级别表] (
    [期刊级别ID] INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
    [期刊级别] NVARCHAR(MAX)
);
GO

CREATE TABLE [发行周期表] (
    [发行周期ID] INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
    [发行周期] NVARCHAR(MAX)
);
GO

CREATE TABLE [作者信息表] (
    [编号] NVARCHAR(255),
    [姓名] NVARCHAR(MAX),
    [性别] NVARCHAR(MAX),
    [出生日期] DATETIME,
    [籍贯] NVARCHAR(MAX),
    [民族] NVARCHAR(MAX),
    [职称] NVARCHAR(MAX),
    [学历] NVARCHAR(MAX),
    [学位] NVARCHAR(MAX),
    [专业] NVARCHAR(MAX),
    [研究方向] NVARCHAR(MAX),
    [工作单位] NVARCHAR(MAX),
    [通联地址] NVARCHAR(MAX),
    [邮政编码] NVARCHAR(MAX),
    [手机1] NVARCHAR(MAX),
    [手机2] NVARCHAR(MAX),
    [座机] NVARCHAR(MAX),
    [QQ号1] NVARCHAR(MAX),
    [QQ号2] NVARCHAR(MAX),
    [邮箱1] NVARCHAR(MAX),
    [邮箱2] NVARCHAR(MAX),
    [微信号] NVARCHAR(MAX),
    [其他联系方式] NVARCHAR(MAX),
    [备注] NVARCHAR(MAX),
    [操作员] NVARCHAR(MAX),
    [照片] VARBINARY(MAX)
);
GO

CREATE TABLE [下级代理信息表] (
    [编号] NVARCHAR(255),
    [姓名] NVARCHAR(MAX),
    [所在单位] NVARCHAR(MAX),
    [手机1] NVARCHAR(MAX),
    [手机2] NVARCHAR(MAX),
    [座机] NVARCHAR(MAX),
    [QQ号1] NVARCHAR(MAX),
    [QQ号2] NVARCHAR(MAX),
    [邮箱1] NVARCHAR(MAX),
    [邮箱2] NVARCHAR(MAX),
    [微信号] NVARCHAR(MAX),
    [通联地址] NVARCHAR(MAX),
    [邮政编码] NVARCHAR(MAX),
    [诚信等级] NVARCHAR(MAX),
    [备注] NVARCHAR(MAX),
    [照片] VARBINARY(MAX),
    [其他个人信息] NVARCHAR(MAX)
);
GO

CREATE UNIQUE INDEX [UX_员工信息表_编号] ON [员工信息表] ([编号]) WHERE [编号] IS NOT NULL;
GO

CREATE UNIQUE INDEX [UX_文章信息表_文章编号] ON [文章信息表] ([文章编号]) WHERE [文章编号] IS NOT NULL;
GO

CREATE UNIQUE INDEX [UX_代写任务明细表_任务编号] ON [代写任务明细表] ([任务编号]) WHERE [任务编号] IS NOT NULL;
GO

CREATE UNIQUE INDEX [UX_写手信息表_写手编号] ON [写手信息表] ([写手编号]) WHERE [写手编号] IS NOT NULL;
GO

CREATE UNIQUE INDEX [UX_代写计费类别表_编号] ON [代写计费类别表] ([编号]) WHERE [编号] IS NOT NULL;
GO

CREATE UNIQUE INDEX [UX_寄刊登记表_寄刊编号] ON [寄刊登记表] ([寄刊编号]) WHERE [寄刊编号] IS NOT NULL;
GO

CREATE UNIQUE INDEX [UX_文章转让信息表_转让编号] ON [文章转让信息表] ([转让编号]) WHERE [转让编号] IS NOT NULL;
GO

CREATE UNIQUE INDEX [UX_财务总账收支表_总账编号] ON [财务总账收支表] ([总账编号]) WHERE [总账编号] IS NOT NULL;
GO

CREATE UNIQUE INDEX [UX_文稿财务明细表_明细编号] ON [文稿财务明细表] ([明细编号]) WHERE [明细编号] IS NOT NULL;
GO

CREATE UNIQUE INDEX [UX_合作期刊信息表_期刊编号] ON [合作期刊信息表] ([期刊编号]) WHERE [期刊编号] IS NOT NULL;
GO

CREATE UNIQUE INDEX [UX_期刊联系人信息表_联系人编号] ON [期刊联系人信息表] ([联系人编号]) WHERE [联系人编号] IS NOT NULL;
GO

CREATE UNIQUE INDEX [UX_期刊收款账户表_账户编号] ON [期刊收款账户表] ([账户编号]) WHERE [账户编号] IS NOT NULL;
GO

CREATE UNIQUE INDEX [UX_作者信息表_编号] ON [作者信息表] ([编号]) WHERE [编号] IS NOT NULL;
GO

CREATE UNIQUE INDEX [UX_下级代理信息表_编号] ON [下级代理信息表] ([编号]) WHERE [编号] IS NOT NULL;
GO

CREATE INDEX [IX_文稿财务明细表_文章编号] ON [文稿财务明细表] ([文章编号]);
GO

CREATE INDEX [IX_代写任务明细表_文章编号_任务编号] ON [代写任务明细表] ([文章编号], [任务编号]);
GO

CREATE INDEX [IX_文章信息表_处理情况_文章编号_文章ID] ON [文章信息表] ([处理情况], [文章编号], [文章ID]);
GO

CREATE INDEX [IX_文章信息表_处理情况_登记时间_文章ID] ON [文章信息表] ([处理情况], [登记时间], [文章ID]);
GO

CREATE INDEX [IX_文章信息表_收稿人] ON [文章信息表] ([收稿人]);
GO

CREATE INDEX [IX_文章信息表_登记时间_文章ID] ON [文章信息表] ([登记时间], [文章ID]);
GO

CREATE INDEX [IX_寄刊登记表_文章编号_寄刊ID] ON [寄刊登记表] ([文章编号], [寄刊ID]);
GO

CREATE INDEX [IX_财务总账收支表_发生时间] ON [财务总账收支表] ([发生时间]);
GO

CREATE INDEX [IX_合作期刊信息表_期刊类别] ON [合作期刊信息表] ([期刊类别]);
GO

CREATE INDEX [IX_合作期刊信息表_期刊级别] ON [合作期刊信息表] ([期刊级别]);
GO

