-- manudesk database schema for SQLite.
-- Generated from the schema registry (engine/schema.cpp); do not edit by hand.
-- Regenerate: MANUDESK_REGENERATE_SCHEMA=1 engine_test_schema
-- Dates are stored as text 'yyyy-MM-dd HH:mm:ss'.

CREATE TABLE [员工信息表] (
    [编号] TEXT,
    [密码] TEXT,
    [姓名] TEXT,
    [身份证号] TEXT,
    [性别] TEXT,
    [出生日期] TEXT,
    [照片] BLOB,
    [民族] TEXT,
    [学历] TEXT,
    [学位] TEXT,
    [专业] TEXT,
    [工作岗位] TEXT,
    [现居住地] TEXT,
    [QQ号] TEXT,
    [手机号] TEXT,
    [其他联系方式] TEXT,
    [备注] TEXT,
    [系统管理] INTEGER,
    [客户管理] INTEGER,
    [期刊管理] INTEGER,
    [写手管理] INTEGER,
    [财务管理] INTEGER,
    [作者管理] INTEGER,
    [代理管理] INTEGER,
    [收稿登记] INTEGER,
    [代写管理] INTEGER,
    [审稿管理] INTEGER,
    [出刊管理] INTEGER,
    [文稿转让] INTEGER,
    [总览文稿] INTEGER,
    [查看出手价] INTEGER,
    [对其屏蔽的文稿信息项] TEXT
);

CREATE TABLE [管理员表] (
    [管理员名] TEXT,
    [管理员密码] TEXT
);

CREATE TABLE [系统配置表] (
    [使用单位] TEXT,
    [系统标题] TEXT
);

CREATE TABLE [sysenpw] (
    [dbpw] TEXT
);

CREATE TABLE [文章信息表] (
    [文章ID] INTEGER PRIMARY KEY AUTOINCREMENT,
    [文章编号] TEXT,
    [作者姓名] TEXT,
    [推荐人] TEXT,
    [文章标题] TEXT,
    [文档名称] TEXT,
    [后缀名] TEXT,
    [所属省份] TEXT,
    [所属市县] TEXT,
    [作者单位] TEXT,
    [邮政编码] TEXT,
    [作者通联] TEXT,
    [寄刊地址] TEXT,
    [收刊人] TEXT,
    [联系电话] TEXT,
    [收稿人] TEXT,
    [合作类型] TEXT,
    [登记时间] TEXT,
    [总字符数] REAL,
    [版费计价单位] TEXT,
    [版费计价数量] REAL,
    [版费单价] REAL,
    [版费合计] REAL,
    [代写计费类别] TEXT,
    [代写计价单位] TEXT,
    [代写计价数量] REAL,
    [代写单价] REAL,
    [代写费合计] REAL,
    [其他应收费] REAL,
    [应收款合计] REAL,
    [优惠金额] REAL,
    [实收款合计] REAL,
    [应交代写费] REAL,
    [应交版面费] REAL,
    [应退款额] REAL,
    [应付员工提成] REAL,
    [其他应付款] REAL,
    [实付员工提成] REAL,
    [应交款合计] REAL,
    [实交版面费] REAL,
    [实交代写费] REAL,
    [实退款额] REAL,
    [其他实付款] REAL,
    [支出合计] REAL,
    [文章利润] REAL,
    [代写稿人] TEXT,
    [代写开始时间] TEXT,
    [代写完成时间] TEXT,
    [代写稿交作者时间] TEXT,
    [发表刊物] TEXT,
    [期刊联系人] TEXT,
    [送审时间] TEXT,
    [审稿人] TEXT,
    [审结时间] TEXT,
    [审稿结果] TEXT,
    [审稿意见] TEXT,
    [安排刊期] TEXT,
    [安排页码] TEXT,
    [出刊时间] TEXT,
    [财务收入状态] TEXT,
    [财务支出状态] TEXT,
    [提成支付状态] TEXT,
    [经费说明] TEXT,
    [转让时间] TEXT,
    [转让对象] TEXT,
    [转让说明] TEXT,
    [处理情况] TEXT,
    [文章备注] TEXT,
    [样刊数量] INTEGER
);

CREATE TABLE [代写任务明细表] (
    [任务编号] TEXT,
    [文章编号] TEXT,
    [写手编号] TEXT,
    [文章标题] TEXT,
    [任务说明] TEXT,
    [开始时间] TEXT,
    [完成时间] TEXT,
    [任务金额] REAL,
    [任务状态] TEXT,
    [结款状态] TEXT
);

CREATE TABLE [写手信息表] (
    [写手编号] TEXT,
    [写手姓名] TEXT,
    [联系QQ] TEXT,
    [联系手机] TEXT,
    [联系邮箱] TEXT,
    [微信号] TEXT,
    [现居住地] TEXT,
    [当前学历] TEXT,
    [当前学位] TEXT,
    [毕业专业] TEXT,
    [写作范围] TEXT,
    [收款账号] TEXT,
    [代写计费类别] TEXT
);

CREATE TABLE [代写计费类别表] (
    [编号] TEXT,
    [写费类名] TEXT,
    [对象类别] TEXT,
    [单价] REAL,
    [计价单位] TEXT,
    [说明] TEXT,
    [排序号] INTEGER
);

CREATE TABLE [寄刊登记表] (
    [寄刊ID] INTEGER PRIMARY KEY AUTOINCREMENT,
    [寄刊编号] TEXT,
    [文章编号] TEXT,
    [寄刊时间] TEXT,
    [寄刊人] TEXT,
    [邮递单位] TEXT,
    [邮件编号] TEXT,
    [寄刊数量] INTEGER,
    [附寄内容] TEXT,
    [收件人] TEXT,
    [收件地址] TEXT,
    [收件电话] TEXT,
    [备注] TEXT
);

CREATE TABLE [文章转让信息表] (
    [转让编号] TEXT,
    [文章编号] TEXT,
    [转让人] TEXT,
    [接收人] TEXT,
    [转让时间] TEXT,
    [转让金额] REAL,
    [结款状态] TEXT,
    [转让备注] TEXT
);

CREATE TABLE [财务总账收支表] (
    [总账ID] INTEGER PRIMARY KEY AUTOINCREMENT,
    [总账编号] TEXT,
    [账务责任人] TEXT,
    [记账人] TEXT,
    [本方联系人] TEXT,
    [本方账户] TEXT,
    [对方联系人] TEXT,
    [对方账户] TEXT,
    [转账方式] TEXT,
    [收入] REAL,
    [支出] REAL,
    [发生时间] TEXT,
    [摘要] TEXT
);

CREATE TABLE [文稿财务明细表] (
    [总账编号] TEXT,
    [明细编号] TEXT,
    [文章编号] TEXT,
    [收入] REAL,
    [支出] REAL,
    [转账事由] TEXT
);

CREATE TABLE [员工文稿提成规则表] (
    [提成方式] TEXT,
    [基数来源] TEXT,
    [提成百分比] REAL
);

CREATE TABLE [期刊员工自定价信息表] (
    [自定价ID] INTEGER PRIMARY KEY AUTOINCREMENT,
    [定价员工] TEXT,
    [定价期刊] TEXT,
    [对作者价] REAL,
    [对代理价] REAL,
    [备注] TEXT
);

CREATE TABLE [合作期刊信息表] (
    [期刊ID] INTEGER PRIMARY KEY AUTOINCREMENT,
    [期刊编号] TEXT,
    [期刊名称] TEXT,
    [主管单位] TEXT,
    [主办单位] TEXT,
    [国内刊号] TEXT,
    [国际刊号] TEXT,
    [邮发代号] TEXT,
    [期刊荣誉] TEXT,
    [期刊类别] TEXT,
    [期刊级别] TEXT,
    [发行周期] TEXT,
    [主要栏目] TEXT,
    [单期页数] INTEGER,
    [收稿范围] TEXT,
    [版数要求] TEXT,
    [字数要求] TEXT,
    [对稿件内容要求] TEXT,
    [对作者职称要求] TEXT,
    [对作者学历要求] TEXT,
    [对作者单位要求] TEXT,
    [计价标准] TEXT,
    [收款方式] TEXT,
    [本级对代理价] REAL,
    [本级对作者价] REAL,
    [确定用稿方式] TEXT,
    [是否开具发票] INTEGER,
    [发票费用] TEXT,
    [是否配发证书] INTEGER,
    [证书费用] TEXT,
    [期刊联系人] TEXT,
    [联系电话] TEXT,
    [联系QQ] TEXT,
    [联系邮箱] TEXT,
    [其他联系方式] TEXT,
    [当前刊期] TEXT,
    [期刊备注] TEXT,
    [期刊图片] BLOB,
    [期刊公章] BLOB,
    [收录媒体] TEXT,
    [知网收录地址] TEXT,
    [万方收录地址] TEXT,
    [龙源收录地址] TEXT,
    [维普收录地址] TEXT,
    [期刊官网地址] TEXT
);

CREATE TABLE [期刊联系人信息表] (
    [联系人编号] TEXT,
    [联系人姓名] TEXT,
    [联系手机1] TEXT,
    [联系手机2] TEXT,
    [联系座机] TEXT,
    [联系QQ1] TEXT,
    [联系QQ2] TEXT,
    [电子邮箱1] TEXT,
    [电子邮箱2] TEXT,
    [微信号] TEXT,
    [诚信情况] TEXT,
    [备注] TEXT,
    [期刊编号] TEXT,
    [合作价格] REAL,
    [有关要求] TEXT,
    [计价标准] TEXT
);

CREATE TABLE [期刊联系人报价表] (
    [报价ID] INTEGER PRIMARY KEY AUTOINCREMENT,
    [期刊编号] TEXT,
    [联系人编号] TEXT,
    [联系人姓名] TEXT,
    [计价标准] TEXT,
    [合作价格] REAL,
    [有关要求] TEXT,
    [备注] TEXT
);

CREATE TABLE [期刊收款账户表] (
    [账户编号] TEXT,
    [期刊编号] TEXT,
    [户名] TEXT,
    [账号] TEXT,
    [开户单位] TEXT,
    [开户地] TEXT,
    [备注] TEXT
);

CREATE TABLE [合作期刊收录平台表] (
    [收录ID] INTEGER PRIMARY KEY AUTOINCREMENT,
    [期刊编号] TEXT,
    [平台名称] TEXT,
    [收录网址] TEXT,
    [备注说明] TEXT
);

CREATE TABLE [期刊类别表] (
    [期刊类别ID] INTEGER PRIMARY KEY AUTOINCREMENT,
    [期刊类别] TEXT
);

CREATE TABLE [期刊级别表] (
    [期刊级别ID] INTEGER PRIMARY KEY AUTOINCREMENT,
    [期刊级别] TEXT
);

CREATE TABLE [发行周期表] (
    [发行周期ID] INTEGER PRIMARY KEY AUTOINCREMENT,
    [发行周期] TEXT
);

CREATE TABLE [作者信息表] (
    [编号] TEXT,
    [姓名] TEXT,
    [性别] TEXT,
    [出生日期] TEXT,
    [籍贯] TEXT,
    [民族] TEXT,
    [职称] TEXT,
    [学历] TEXT,
    [学位] TEXT,
    [专业] TEXT,
    [研究方向] TEXT,
    [工作单位] TEXT,
    [通联地址] TEXT,
    [邮政编码] TEXT,
    [手机1] TEXT,
    [手机2] TEXT,
    [座机] TEXT,
    [QQ号1] TEXT,
    [QQ号2] TEXT,
    [邮箱1] TEXT,
    [邮箱2] TEXT,
    [微信号] TEXT,
    [其他联系方式] TEXT,
    [备注] TEXT,
    [操作员] TEXT,
    [照片] BLOB
);

CREATE TABLE [下级代理信息表] (
    [编号] TEXT,
    [姓名] TEXT,
    [所在单位] TEXT,
    [手机1] TEXT,
    [手机2] TEXT,
    [座机] TEXT,
    [QQ号1] TEXT,
    [QQ号2] TEXT,
    [邮箱1] TEXT,
    [邮箱2] TEXT,
    [微信号] TEXT,
    [通联地址] TEXT,
    [邮政编码] TEXT,
    [诚信等级] TEXT,
    [备注] TEXT,
    [照片] BLOB,
    [其他个人信息] TEXT
);

CREATE UNIQUE INDEX [UX_员工信息表_编号] ON [员工信息表] ([编号]);

CREATE UNIQUE INDEX [UX_文章信息表_文章编号] ON [文章信息表] ([文章编号]);

CREATE UNIQUE INDEX [UX_代写任务明细表_任务编号] ON [代写任务明细表] ([任务编号]);

CREATE UNIQUE INDEX [UX_写手信息表_写手编号] ON [写手信息表] ([写手编号]);

CREATE UNIQUE INDEX [UX_代写计费类别表_编号] ON [代写计费类别表] ([编号]);

CREATE UNIQUE INDEX [UX_寄刊登记表_寄刊编号] ON [寄刊登记表] ([寄刊编号]);

CREATE UNIQUE INDEX [UX_文章转让信息表_转让编号] ON [文章转让信息表] ([转让编号]);

CREATE UNIQUE INDEX [UX_财务总账收支表_总账编号] ON [财务总账收支表] ([总账编号]);

CREATE UNIQUE INDEX [UX_文稿财务明细表_明细编号] ON [文稿财务明细表] ([明细编号]);

CREATE UNIQUE INDEX [UX_合作期刊信息表_期刊编号] ON [合作期刊信息表] ([期刊编号]);

CREATE UNIQUE INDEX [UX_期刊联系人信息表_联系人编号] ON [期刊联系人信息表] ([联系人编号]);

CREATE UNIQUE INDEX [UX_期刊收款账户表_账户编号] ON [期刊收款账户表] ([账户编号]);

CREATE UNIQUE INDEX [UX_作者信息表_编号] ON [作者信息表] ([编号]);

CREATE UNIQUE INDEX [UX_下级代理信息表_编号] ON [下级代理信息表] ([编号]);

CREATE INDEX [IX_文稿财务明细表_文章编号] ON [文稿财务明细表] ([文章编号]);

CREATE INDEX [IX_代写任务明细表_文章编号_任务编号] ON [代写任务明细表] ([文章编号], [任务编号]);

CREATE INDEX [IX_文章信息表_处理情况_文章编号_文章ID] ON [文章信息表] ([处理情况], [文章编号], [文章ID]);

CREATE INDEX [IX_文章信息表_处理情况_登记时间_文章ID] ON [文章信息表] ([处理情况], [登记时间], [文章ID]);

CREATE INDEX [IX_文章信息表_收稿人] ON [文章信息表] ([收稿人]);

CREATE INDEX [IX_文章信息表_登记时间_文章ID] ON [文章信息表] ([登记时间], [文章ID]);

CREATE INDEX [IX_寄刊登记表_文章编号_寄刊ID] ON [寄刊登记表] ([文章编号], [寄刊ID]);

CREATE INDEX [IX_财务总账收支表_发生时间] ON [财务总账收支表] ([发生时间]);

CREATE INDEX [IX_合作期刊信息表_期刊类别] ON [合作期刊信息表] ([期刊类别]);

CREATE INDEX [IX_合作期刊信息表_期刊级别] ON [合作期刊信息表] ([期刊级别]);

